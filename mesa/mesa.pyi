# SPDX-License-Identifier: MIT
# Types of the mesa module. The docstrings are the module's own (packaging/tests/test_stubs.py
# compares them).
"""GLEW's GL_MESA_pack_invert, GL_MESA_resize_buffers, GL_MESA_window_pos and
GL_MESA_ycbcr_texture for Python: their availability flags, entry points and enumerants.

The host program has made a GL context current and initialised GLEW. Every wrapper raises
VexilError when the host's GLEW does not offer its extension.
"""

from typing import Protocol, TypeVar

_T_co = TypeVar("_T_co", covariant=True)

# The vector forms read p[0], p[1], ... from any object taking integer subscripts.
class _Indexable(Protocol[_T_co]):
    def __getitem__(self, index: int, /) -> _T_co: ...

class VexilError(Exception):
    """Error for catching the use of non supported function calls"""
    value: tuple[object, object]  # (extname, funcname)
    def __init__(self, extname: object, funcname: object) -> None:
        """VexilError(GL Extension Name, Function Name)"""

class VexilArrayError(Exception):
    """Error to be thrown if trying to use fast access on an expected
    iterable fails.
    """
    value: tuple[object, object]  # (funcname, index)
    def __init__(self, funcname: object, index: object) -> None:
        """VexilArrayError(Function Name, Argument Index)"""

GL_PACK_INVERT_MESA: int
GL_UNSIGNED_SHORT_8_8_MESA: int
GL_UNSIGNED_SHORT_8_8_REV_MESA: int
GL_YCBCR_MESA: int

# GLEW's availability flags as the host left them: 1 or 0.
def GLEW_MESA_pack_invert() -> int:
    """GLEW_MESA_pack_invert() -> int

    GLEW's availability flag of GL_MESA_pack_invert as the host left it: 1 or 0.
    """
def GLEW_MESA_resize_buffers() -> int:
    """GLEW_MESA_resize_buffers() -> int

    GLEW's availability flag of GL_MESA_resize_buffers as the host left it: 1 or 0.
    """
def GLEW_MESA_window_pos() -> int:
    """GLEW_MESA_window_pos() -> int

    GLEW's availability flag of GL_MESA_window_pos as the host left it: 1 or 0.
    """
def GLEW_MESA_ycbcr_texture() -> int:
    """GLEW_MESA_ycbcr_texture() -> int

    GLEW's availability flag of GL_MESA_ycbcr_texture as the host left it: 1 or 0.
    """

def glResizeBuffersMESA() -> None:
    """glResizeBuffersMESA() -> None

    Has GL resize its buffers to the window's size. Raises VexilError when the
    host's GLEW does not offer GL_MESA_resize_buffers.
    """

def glWindowPos2dMESA(x: float, y: float) -> None:
    """glWindowPos2dMESA(x: float, y: float) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos2dvMESA(p: _Indexable[float]) -> None:
    """glWindowPos2dvMESA(p: _Indexable[float]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos2fMESA(x: float, y: float) -> None:
    """glWindowPos2fMESA(x: float, y: float) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos2fvMESA(p: _Indexable[float]) -> None:
    """glWindowPos2fvMESA(p: _Indexable[float]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos2iMESA(x: int, y: int) -> None:
    """glWindowPos2iMESA(x: int, y: int) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos2ivMESA(p: _Indexable[int]) -> None:
    """glWindowPos2ivMESA(p: _Indexable[int]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos2sMESA(x: int, y: int) -> None:
    """glWindowPos2sMESA(x: int, y: int) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos2svMESA(p: _Indexable[int]) -> None:
    """glWindowPos2svMESA(p: _Indexable[int]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3dMESA(x: float, y: float, z: float) -> None:
    """glWindowPos3dMESA(x: float, y: float, z: float) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3dvMESA(p: _Indexable[float]) -> None:
    """glWindowPos3dvMESA(p: _Indexable[float]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3fMESA(x: float, y: float, z: float) -> None:
    """glWindowPos3fMESA(x: float, y: float, z: float) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3fvMESA(p: _Indexable[float]) -> None:
    """glWindowPos3fvMESA(p: _Indexable[float]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3iMESA(x: int, y: int, z: int) -> None:
    """glWindowPos3iMESA(x: int, y: int, z: int) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3ivMESA(p: _Indexable[int]) -> None:
    """glWindowPos3ivMESA(p: _Indexable[int]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3sMESA(x: int, y: int, z: int) -> None:
    """glWindowPos3sMESA(x: int, y: int, z: int) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos3svMESA(p: _Indexable[int]) -> None:
    """glWindowPos3svMESA(p: _Indexable[int]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4dMESA(x: float, y: float, z: float, w: float) -> None:
    """glWindowPos4dMESA(x: float, y: float, z: float, w: float) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4dvMESA(p: _Indexable[float]) -> None:
    """glWindowPos4dvMESA(p: _Indexable[float]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4fMESA(x: float, y: float, z: float, w: float) -> None:
    """glWindowPos4fMESA(x: float, y: float, z: float, w: float) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4fvMESA(p: _Indexable[float]) -> None:
    """glWindowPos4fvMESA(p: _Indexable[float]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4iMESA(x: int, y: int, z: int, w: int) -> None:
    """glWindowPos4iMESA(x: int, y: int, z: int, w: int) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4ivMESA(p: _Indexable[int]) -> None:
    """glWindowPos4ivMESA(p: _Indexable[int]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4sMESA(x: int, y: int, z: int, w: int) -> None:
    """glWindowPos4sMESA(x: int, y: int, z: int, w: int) -> None

    Sets the raster position in window coordinates.
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
def glWindowPos4svMESA(p: _Indexable[int]) -> None:
    """glWindowPos4svMESA(p: _Indexable[int]) -> None

    Sets the raster position in window coordinates from p[0], p[1], ... (any object taking
    integer subscripts; an item that cannot be read raises as its subscript does).
    Raises VexilError when the host's GLEW does not offer GL_MESA_window_pos, and what the
    conversion raises (TypeError, OverflowError) for a value that is not a number.
    """
