// SPDX-License-Identifier: MIT
// Borrows the writable bytes of a Python object as width × height RGBA pixels,
// for as long as the PixelBuffer lives.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace tintfix {

class PixelBuffer {
 public:
  // On bad input sets a Python exception (TypeError or ValueError) and throws
  // boost::python::error_already_set, holding nothing.
  PixelBuffer(PyObject *pixels, unsigned int width, unsigned int height);
  ~PixelBuffer();
  PixelBuffer(const PixelBuffer &) = delete;
  PixelBuffer &operator=(const PixelBuffer &) = delete;

  std::uint8_t *data() const { return data_; }
  std::size_t pixelCount() const { return count_; }

 private:
  void release();

  Py_buffer view_{};
  bool held_ = false;
  std::uint8_t *data_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace tintfix
