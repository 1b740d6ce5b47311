// SPDX-License-Identifier: MIT
// Test-only module: runs a named kernel, so the tests reach every path the CPU has,
// not just the one the public module picks.
#include "pixel_buffer.h"
#include "unpremultiply.h"

#include <boost/python/def.hpp>
#include <boost/python/list.hpp>
#include <boost/python/module.hpp>
#include <boost/python/object.hpp>

#include <cstring>

namespace {

// Looks a kernel up by name in this table and runs it in place on a Python object's bytes. The
// names listed for Python are the table's entries that this CPU supports, so each can be passed
// back to convert. A kernel left out of the table is unknown to both.
constexpr tintfix::Kernel kKernels[] = {tintfix::Kernel::scalar, tintfix::Kernel::avx2, tintfix::Kernel::avx512};

boost::python::list available() {
  boost::python::list names;
  for (const auto kernel : kKernels) {
    if (tintfix::kernelSupported(kernel)) {
      names.append(tintfix::kernelName(kernel));
    }
  }
  return names;
}

void convertWith(const char *name, boost::python::object pixels, unsigned int width, unsigned int height) {
  for (const auto kernel : kKernels) {
    if (std::strcmp(name, tintfix::kernelName(kernel)) != 0) {
      continue;
    }
    // A known name the CPU cannot run ends in the same ValueError as an unknown one.
    if (!tintfix::kernelSupported(kernel)) {
      break;
    }
    const tintfix::PixelBuffer buffer(pixels.ptr(), width, height);
    tintfix::unpremultiply(buffer.data(), buffer.pixelCount(), kernel);
    return;
  }
  PyErr_Format(PyExc_ValueError, "no kernel '%s' on this CPU", name);
  boost::python::throw_error_already_set();
}

}  // namespace

BOOST_PYTHON_MODULE(_tintfix_kernels) {
  boost::python::def("available", available);
  // The unary plus turns the lambda into a plain function pointer, whose signature def can deduce.
  boost::python::def(
      "fastest", +[] { return tintfix::kernelName(tintfix::fastestKernel()); });
  boost::python::def("convert", convertWith);
}
