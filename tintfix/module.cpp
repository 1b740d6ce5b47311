// SPDX-License-Identifier: MIT
// The tintfix extension module: convert(pixels, width, height) un-premultiplies in place.
#include "pixel_buffer.h"
#include "unpremultiply.h"

#include <boost/python/def.hpp>
#include <boost/python/docstring_options.hpp>
#include <boost/python/module.hpp>
#include <boost/python/object.hpp>
#include <boost/python/scope.hpp>

namespace {

// The stub tintfix.pyi repeats these word for word.
constexpr const char kModuleDoc[] =
    "Un-premultiplies RGBA pixels in place: convert(pixels, width, height).\n"
    "\n"
    "Uses AVX-512 or AVX2 when the CPU has them and plain code otherwise, with bit-identical\n"
    "results.";

constexpr const char kConvertDoc[] =
    "convert(pixels: WriteableBuffer | None, width: int, height: int) -> None\n"
    "\n"
    "Divides the three colour bytes of each of the first width * height RGBA pixels (4 bytes a\n"
    "pixel) by its alpha, in place; bytes after them are never touched. pixels is any writable,\n"
    "contiguous buffer (bytearray, memoryview, array.array, a NumPy array, mmap); None serves\n"
    "only for an empty image.\n"
    "\n"
    "Raises TypeError for bytes, str and other read-only or non-buffer objects, ValueError for a\n"
    "buffer shorter than width * height * 4 bytes or None for a non-empty image (nothing is\n"
    "written), OverflowError for width or height outside 0 ... 2**32 - 1.";

// Boost.Python converts width and height before this body runs, so values that do not fit an
// unsigned int never reach it. The PixelBuffer constructor makes the remaining checks and throws
// with the Python error set, before a pixel is written. The buffer stays held until the kernel
// returns, and its destructor then releases it.
void convert(boost::python::object pixels, unsigned int width, unsigned int height) {
  const tintfix::PixelBuffer buffer(pixels.ptr(), width, height);
  tintfix::unpremultiply(buffer.data(), buffer.pixelCount(), tintfix::fastestKernel());
}

}  // namespace

BOOST_PYTHON_MODULE(tintfix) {
  // The docstrings carry the Python signature; the generated C++ ones only confuse help().
  const boost::python::docstring_options docstrings(true, false, false);
  // A scope made without arguments is the current one, here the module being initialised.
  boost::python::scope().attr("__doc__") = kModuleDoc;
  // Must run while docstrings is alive: its settings apply to functions defined during its
  // lifetime, and its destructor restores the earlier ones.
  boost::python::def("convert", convert, kConvertDoc);
}
