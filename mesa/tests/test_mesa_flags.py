# SPDX-License-Identifier: MIT
"""The availability flags, read from GLEW at every call."""

import pytest

import mesa
from mesa_support import FLAGS, FLAG_EXTENSIONS, synthetic_entries


@pytest.mark.unit
@pytest.mark.parametrize("flag", FLAGS)
def test_flag_reads_glew_at_every_call(glew, flag):
    function = getattr(mesa, flag)
    for value in (1, 0, 7, 255, 0):
        glew.set_flag(FLAG_EXTENSIONS[flag], value)
        result = function()
        assert type(result) is int and result == value
    others = [f for f in FLAGS if f != flag]
    glew.set_flag(FLAG_EXTENSIONS[flag], 1)
    assert [getattr(mesa, f)() for f in others] == [0, 0, 0]


@pytest.mark.unit
@pytest.mark.parametrize("flag", FLAGS)
@pytest.mark.parametrize("args, kwargs", [((1,), {}), ((), {"x": 1}), ((None, None), {})])
def test_flag_takes_no_arguments(flag, args, kwargs):
    with pytest.raises(TypeError, match=flag) as excinfo:
        getattr(mesa, flag)(*args, **kwargs)
    assert synthetic_entries(excinfo) == []
