// The tintfix extension module: convert(pixels, width, height) un-premultiplies in place.
#include "pixel_buffer.h"
#include "unpremultiply.h"

#include <boost/python/def.hpp>
#include <boost/python/docstring_options.hpp>
#include <boost/python/module.hpp>
#include <boost/python/object.hpp>

namespace {

void convert(boost::python::object pixels, unsigned int width, unsigned int height) {
  const tintfix::PixelBuffer buffer(pixels.ptr(), width, height);
  tintfix::unpremultiply(buffer.data(), buffer.pixelCount(), tintfix::fastestKernel());
}

}  // namespace

BOOST_PYTHON_MODULE(tintfix) {
  // No generated signature docstring: the function carries none.
  const boost::python::docstring_options noDocstrings(false);
  boost::python::def("convert", convert);
}
