# SPDX-License-Identifier: MIT
"""The module on a real GL context made with GLUT, read back through PyOpenGL."""

import ctypes
import os
import types

import pytest

import mesa
from mesa_support import FLAGS, FLAG_EXTENSIONS, GLEW, VEXIL_ERROR_FORMAT, WINDOW_POS


@pytest.fixture(scope="module")
def gl_context():
    if not os.environ.get("DISPLAY"):
        pytest.fail("the gl cases need a display; scripts/test.sh gives ctest one")
    from OpenGL import GL, GLUT

    GLUT.glutInit(["test_mesa"])
    GLUT.glutInitDisplayMode(GLUT.GLUT_RGBA | GLUT.GLUT_DEPTH | GLUT.GLUT_DOUBLE)
    GLUT.glutInitWindowSize(128, 128)
    window = GLUT.glutCreateWindow(b"mesa tests")
    flags_before_init = [getattr(mesa, flag)() for flag in FLAGS]
    # The host initialises GLEW, as a script using the module would.
    assert GLEW.glewInit() == 0
    yield types.SimpleNamespace(GL=GL, flags_before_init=flags_before_init)
    GLUT.glutDestroyWindow(window)


@pytest.fixture
def gl(gl_context):
    return gl_context.GL


def raster_position(GL):
    return tuple(float(v) for v in GL.glGetFloatv(GL.GL_CURRENT_RASTER_POSITION))


@pytest.mark.gl
def test_flags_agree_with_glew_and_the_driver(gl_context, gl):
    assert gl_context.flags_before_init == [0, 0, 0, 0]
    extensions = set(gl.glGetString(gl.GL_EXTENSIONS).split())
    for flag in FLAGS:
        glew_value = ctypes.c_ubyte.in_dll(GLEW, "__" + flag).value
        assert getattr(mesa, flag)() == glew_value
        assert glew_value == (("GL_" + FLAG_EXTENSIONS[flag]).encode() in extensions)
    # What Mesa's llvmpipe offers: the module's tests below rely on window_pos.
    assert mesa.GLEW_MESA_window_pos() == 1


@pytest.mark.gl
def test_window_pos_sets_the_raster_position(gl):
    assert mesa.glWindowPos2dMESA(10, 20) is None
    assert raster_position(gl) == (10.0, 20.0, 0.0, 1.0)


REAL_VALUES = {2: (10, 20), 3: (11, 21, 0.25), 4: (12, 22, 0.75, 2)}


@pytest.mark.gl
@pytest.mark.parametrize("wrapper", WINDOW_POS, ids=repr)
def test_every_wrapper_on_a_real_context(gl, wrapper):
    mesa.glWindowPos4fMESA(0, 0, 0, 1)
    values = list(REAL_VALUES[wrapper.count])
    if wrapper.letter in "is":
        values = [int(v) for v in values]
    wrapper.call(values)
    expected = [float(v) for v in values] + [0.0, 1.0][len(values) - 2 :]
    assert raster_position(gl) == tuple(expected)


@pytest.mark.gl
def test_failed_call_leaves_the_raster_position(gl):
    mesa.glWindowPos2dMESA(33, 44)
    with pytest.raises(TypeError):
        mesa.glWindowPos3dMESA(1, 2, "z")
    with pytest.raises(IndexError):
        mesa.glWindowPos4fvMESA((5, 6, 7))
    assert raster_position(gl)[:2] == (33.0, 44.0)


@pytest.mark.gl
def test_resize_buffers_is_not_offered(gl):
    assert mesa.GLEW_MESA_resize_buffers() == 0
    with pytest.raises(mesa.VexilError) as excinfo:
        mesa.glResizeBuffersMESA()
    assert str(excinfo.value) == VEXIL_ERROR_FORMAT % ("GL_MESA_resize_buffers", "glResizeBuffersMESA")
