// SPDX-License-Identifier: MIT
#include "pixel_buffer.h"

#include <boost/python/errors.hpp>

#include <cstring>

namespace tintfix {
namespace {

constexpr unsigned long long kBytesPerPixel = 4;

[[noreturn]] void fail() { throw boost::python::error_already_set(); }

// Exporters disagree on how they refuse a writable request (TypeError, BufferError,
// ValueError); callers get one clear TypeError instead.
[[noreturn]] void failNotWritable(PyObject *pixels) {
  if (PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_BufferError) ||
      PyErr_ExceptionMatches(PyExc_ValueError)) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "convert() needs a writable buffer such as a bytearray, not '%.200s'",
                 Py_TYPE(pixels)->tp_name);
  }
  fail();
}

// Object references (NumPy's object arrays, ctypes' py_object arrays, views of them)
// are pointers Python follows, as ctypes follows its string and other pointers:
// rewritten as pixels they crash it. Other item types are plain data. Field names
// of a struct format sit between colons.
bool holdsReferences(const char *format) {
  if (format == nullptr) {
    return false;  // plain bytes
  }
  bool inName = false;
  for (const char *c = format; *c != '\0'; ++c) {
    if (*c == ':') {
      inName = !inName;
    } else if (!inName && std::strchr("OPzZ&", *c) != nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

PixelBuffer::PixelBuffer(PyObject *pixels, unsigned int width, unsigned int height) {
  // 64-bit product: a 32-bit one would wrap and let a short buffer pass the length check.
  const unsigned long long count = static_cast<unsigned long long>(width) * height;
  if (pixels == Py_None) {
    if (count == 0) {
      return;
    }
    PyErr_Format(PyExc_ValueError, "convert() was given None for %u x %u pixels", width, height);
    fail();
  }
  if (PyObject_GetBuffer(pixels, &view_, PyBUF_WRITABLE | PyBUF_STRIDES | PyBUF_FORMAT) != 0) {
    failNotWritable(pixels);
  }
  held_ = true;
  if (holdsReferences(view_.format)) {
    release();
    PyErr_Format(PyExc_TypeError,
                 "convert() needs a buffer of pixel data, and this '%.200s' holds object references or pointers",
                 Py_TYPE(pixels)->tp_name);
    fail();
  }
  if (!PyBuffer_IsContiguous(&view_, 'C')) {
    release();
    PyErr_Format(PyExc_TypeError, "convert() needs a contiguous buffer, and this '%.200s' has gaps or another order",
                 Py_TYPE(pixels)->tp_name);
    fail();
  }
  if (count > static_cast<unsigned long long>(view_.len) / kBytesPerPixel) {
    const Py_ssize_t held = view_.len;
    release();
    PyErr_Format(PyExc_ValueError, "convert() needs 4 bytes for each of %u x %u pixels, but the buffer holds %zd bytes",
                 width, height, held);
    fail();
  }
  data_ = static_cast<std::uint8_t *>(view_.buf);
  count_ = static_cast<std::size_t>(count);
}

PixelBuffer::~PixelBuffer() { release(); }

void PixelBuffer::release() {
  if (held_) {
    PyBuffer_Release(&view_);
  }
  held_ = false;
}

}  // namespace tintfix
