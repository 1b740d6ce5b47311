# Types of the tintfix module.
from _typeshed import WriteableBuffer

# Un-premultiplies the first width * height RGBA pixels in place. None serves only for an
# empty image; a read-only buffer, or one of object references or pointers, raises TypeError, a
# short one ValueError.
def convert(pixels: WriteableBuffer | None, width: int, height: int, /) -> None: ...
