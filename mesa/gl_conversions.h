// SPDX-License-Identifier: MIT
// One Python object to one GL value. Each returns false with the conversion's exception pending.
#pragma once
#include "python_api.h"

#include <GL/glew.h>

#include <climits>
#include <cstdint>
#include <limits>

namespace mesa {

static_assert(std::numeric_limits<float>::is_iec559, "out-of-range doubles must round to infinity");

inline bool toGL(PyObject *object, GLdouble &out) {
  // Same results and errors as PyFloat_AsDouble, without its temporary float for an int.
  double value;
  if (PyFloat_CheckExact(object)) {
    value = PyFloat_AS_DOUBLE(object);
  } else if (PyLong_CheckExact(object)) {
    value = PyLong_AsDouble(object);
  } else {
    value = PyFloat_AsDouble(object);
  }
  if (value == -1.0 && PyErr_Occurred()) {
    return false;
  }
  out = value;
  return true;
}

inline bool toGL(PyObject *object, GLfloat &out) {
  GLdouble value;
  if (!toGL(object, value)) {
    return false;
  }
  out = static_cast<GLfloat>(value);
  return true;
}

inline bool toGL(PyObject *object, GLint &out) {
  long value = PyLong_AsLong(object);
  if (value == -1 && PyErr_Occurred()) {
    return false;
  }
  if constexpr (LONG_MAX > INT32_MAX) {
    if (value < INT32_MIN || value > INT32_MAX) {
      PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
      return false;
    }
  }
  out = static_cast<GLint>(value);
  return true;
}

// Keeps the low 16 bits, as two's complement, with no range check.
inline bool toGL(PyObject *object, GLshort &out) {
  long value = PyLong_AsLong(object);
  if (value == -1 && PyErr_Occurred()) {
    return false;
  }
  int low = static_cast<int>(static_cast<std::uint16_t>(value));
  out = static_cast<GLshort>(low >= 0x8000 ? low - 0x10000 : low);
  return true;
}

}  // namespace mesa
