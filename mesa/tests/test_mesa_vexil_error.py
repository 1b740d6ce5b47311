# SPDX-License-Identifier: MIT
"""What the wrappers raise follows the module's VexilError attribute."""

import pytest

import mesa
from mesa_support import synthetic_entries


class Replacement(Exception):
    def __init__(self, extname, funcname):
        super().__init__(extname, funcname)


def raises_runtime_error(extname, funcname):
    raise RuntimeError("from the replacement")


REPLACEMENTS = [
    # replacement, exception raised, its args
    (Replacement, Replacement, ("GL_MESA_window_pos", "glWindowPos3dMESA")),
    (lambda e, f: KeyError(f), KeyError, ("glWindowPos3dMESA",)),
    (lambda e, f: ((ValueError(e), "ignored"), "ignored"), ValueError, ("GL_MESA_window_pos",)),
    (lambda e, f: LookupError, LookupError, ()),
    (lambda e, f: (LookupError,), LookupError, ()),
    (lambda e, f: 42, TypeError, ("exceptions must be strings, classes, or instances, not int",)),
    (lambda e, f: "text", TypeError, ("exceptions must be strings, classes, or instances, not str",)),
    (lambda e, f: (), TypeError, ("exceptions must be strings, classes, or instances, not tuple",)),
    (lambda e, f: int, TypeError, ("exceptions must be strings, classes, or instances, not type",)),
    (raises_runtime_error, RuntimeError, ("from the replacement",)),
    ("not callable", TypeError, ("'str' object is not callable",)),
]


@pytest.mark.unit
@pytest.mark.parametrize("replacement, exception, args", REPLACEMENTS)
def test_rebound_vexil_error(glew, monkeypatch, replacement, exception, args):
    monkeypatch.setattr(mesa, "VexilError", replacement)
    with pytest.raises(exception) as excinfo:
        mesa.glWindowPos3dMESA(1, 2, 3)
    assert type(excinfo.value) is exception
    assert excinfo.value.args == args
    assert synthetic_entries(excinfo) == [("mesa", 123, "mesa.glWindowPos3dMESA")]


@pytest.mark.unit
@pytest.mark.parametrize("name, line", [("glWindowPos4svMESA", 257), ("glResizeBuffersMESA", 26)])
def test_deleted_vexil_error_gives_name_error(glew, monkeypatch, name, line):
    monkeypatch.delattr(mesa, "VexilError")
    args = [(1, 2, 3, 4)] if name != "glResizeBuffersMESA" else []
    with pytest.raises(NameError) as excinfo:
        getattr(mesa, name)(*args)
    assert excinfo.value.args == ("VexilError",)
    assert synthetic_entries(excinfo) == [("mesa", line, "mesa." + name)]
