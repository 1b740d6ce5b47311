# SPDX-License-Identifier: MIT
"""Parsing comes first, then the flag, then the conversions."""

import traceback

import pytest

import mesa
from mesa_support import BY_NAME, Probe, VEXIL_ERROR_FORMAT, WINDOW_POS, synthetic_entries


def bad_argument_lists(wrapper):
    n = len(wrapper.keywords)
    first = wrapper.keywords[0] if wrapper.keywords else "x"
    cases = [
        ((1,) * (n + 1), {}),
        ((1,) * (n - 1), {}) if n else ((), {"x": 1}),
        ((1,) * n, {"nope": 1}),
        ((1,) * n, {first: 1}),
    ]
    if n > 1:
        cases.append(((), {first: 1}))
        # As many values as parameters, but the keyword repeats a positional one.
        cases.append(((1,) * (n - 1), {first: 1}))
        cases.append(((1,) * (n - 1), {"nope": 1}))
    return cases


@pytest.mark.unit
@pytest.mark.parametrize("name", ["glResizeBuffersMESA"] + [w.name for w in WINDOW_POS])
@pytest.mark.parametrize("flag", [0, 1])
def test_parser_errors_come_before_the_flag(glew, name, flag):
    glew.set_flag("MESA_window_pos", flag)
    glew.set_flag("MESA_resize_buffers", flag)
    wrapper = BY_NAME.get(name)
    if wrapper is None:
        glew.install_resize()
        cases = [((1,), {}), ((), {"x": 1})]
    else:
        glew.install(wrapper)
        cases = bad_argument_lists(wrapper)
    for args, kwargs in cases:
        with pytest.raises(TypeError, match=name) as excinfo:
            getattr(mesa, name)(*args, **kwargs)
        assert synthetic_entries(excinfo) == []


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", WINDOW_POS, ids=repr)
def test_unavailable_extension_raises_vexil_error_whatever_the_arguments(glew, wrapper):
    calls = glew.install(wrapper)
    log = []
    for args in (["not a number"] * wrapper.count, [Probe(log)] * wrapper.count):
        with pytest.raises(mesa.VexilError) as excinfo:
            wrapper.call(args)
        assert excinfo.value.value == ("GL_MESA_window_pos", wrapper.name)
        assert str(excinfo.value) == VEXIL_ERROR_FORMAT % ("GL_MESA_window_pos", wrapper.name)
        assert synthetic_entries(excinfo) == [("mesa", wrapper.raise_line, "mesa." + wrapper.name)]
    assert log == [] and calls == []


@pytest.mark.unit
def test_flag_clear_and_set_give_different_errors(glew):
    wrapper = BY_NAME["glWindowPos2fMESA"]
    glew.install(wrapper)
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glWindowPos2fMESA("a", "b")
    assert excinfo.value.value == ("GL_MESA_window_pos", "glWindowPos2fMESA")
    assert synthetic_entries(excinfo) == [("mesa", 75, "mesa.glWindowPos2fMESA")]
    glew.set_flag("MESA_window_pos")
    with pytest.raises(TypeError) as excinfo:
        mesa.glWindowPos2fMESA("a", "b")
    assert synthetic_entries(excinfo) == [("mesa", 73, "mesa.glWindowPos2fMESA")]


@pytest.mark.unit
@pytest.mark.parametrize("wrapper", [WINDOW_POS[0], WINDOW_POS[-1]], ids=repr)
def test_flag_set_without_entry_point_raises_instead_of_calling(window_pos, wrapper):
    with pytest.raises(mesa.VexilError) as excinfo:
        wrapper.call([1] * wrapper.count)
    assert synthetic_entries(excinfo) == [("mesa", wrapper.raise_line, "mesa." + wrapper.name)]


@pytest.mark.unit
def test_resize_buffers(glew):
    calls = glew.install_resize()
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glResizeBuffersMESA()
    assert excinfo.value.value == ("GL_MESA_resize_buffers", "glResizeBuffersMESA")
    assert synthetic_entries(excinfo) == [("mesa", 26, "mesa.glResizeBuffersMESA")]
    glew.set_flag("MESA_window_pos")
    with pytest.raises(mesa.VexilError):
        mesa.glResizeBuffersMESA()
    assert calls == []
    glew.set_flag("MESA_resize_buffers")
    assert mesa.glResizeBuffersMESA() is None
    assert calls == [()]


@pytest.mark.unit
def test_the_entry_is_the_only_one_between_caller_and_exception(glew):
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glWindowPos2iMESA(1, 2)
    frames = traceback.extract_tb(excinfo.value.__traceback__)
    assert frames[-2].filename == __file__
    assert (frames[-1].filename, frames[-1].lineno, frames[-1].name) == ("mesa", 91, "mesa.glWindowPos2iMESA")
    text = "".join(traceback.format_exception(excinfo.value))
    assert '  File "mesa", line 91, in mesa.glWindowPos2iMESA\n' in text
