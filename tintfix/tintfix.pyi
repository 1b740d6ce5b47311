# SPDX-License-Identifier: MIT
# Types of the tintfix module. The docstrings are the module's own (packaging/tests/test_stubs.py
# compares them).
"""Un-premultiplies RGBA pixels in place: convert(pixels, width, height).

Uses AVX-512 or AVX2 when the CPU has them and plain code otherwise, with bit-identical
results.
"""

from _typeshed import WriteableBuffer

# None serves only for an empty image; a read-only buffer, or one of object references or
# pointers, raises TypeError, a short one ValueError.
def convert(pixels: WriteableBuffer | None, width: int, height: int, /) -> None:
    """convert(pixels: WriteableBuffer | None, width: int, height: int) -> None

    Divides the three colour bytes of each of the first width * height RGBA pixels (4 bytes a
    pixel) by its alpha, in place; bytes after them are never touched. pixels is any writable,
    contiguous buffer (bytearray, memoryview, array.array, a NumPy array, mmap); None serves
    only for an empty image.

    Raises TypeError for bytes, str and other read-only or non-buffer objects, ValueError for a
    buffer shorter than width * height * 4 bytes or None for a non-empty image (nothing is
    written), OverflowError for width or height outside 0 ... 2**32 - 1.
    """
