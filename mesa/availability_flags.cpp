// SPDX-License-Identifier: MIT
#include "availability_flags.h"

#include "arguments.h"
#include "error_position.h"

#include <GL/glew.h>

namespace mesa {

namespace {

// Builds the Python functions that take no arguments and return a GLEW flag as an int. Each row of
// kFlagSites holds a function's name, parser format, docstring and traceback line, and readFlag is
// instantiated with the flag's address and its row. The flag, the template row and the row given
// to method must name the same extension.
struct FlagSite {
  const char *name;
  const char *qualifiedName;
  const char *format;
  int failLine;
  const char *doc;  // the stub mesa.pyi repeats it word for word
};

// The keyword parser finds the end of the list by its null, so even an empty list needs one.
constexpr const char *kNoKeywords[] = {nullptr};

constexpr FlagSite kFlagSites[kFlagCount] = {
    {"GLEW_MESA_pack_invert", "mesa.GLEW_MESA_pack_invert", ":GLEW_MESA_pack_invert", 10,
     "GLEW_MESA_pack_invert() -> int\n\nGLEW's availability flag of GL_MESA_pack_invert as the host left it: 1 or 0."},
    {"GLEW_MESA_resize_buffers", "mesa.GLEW_MESA_resize_buffers", ":GLEW_MESA_resize_buffers", 11,
     "GLEW_MESA_resize_buffers() -> int\n\nGLEW's availability flag of GL_MESA_resize_buffers as the host left it: 1 "
     "or 0."},
    {"GLEW_MESA_window_pos", "mesa.GLEW_MESA_window_pos", ":GLEW_MESA_window_pos", 12,
     "GLEW_MESA_window_pos() -> int\n\nGLEW's availability flag of GL_MESA_window_pos as the host left it: 1 or 0."},
    {"GLEW_MESA_ycbcr_texture", "mesa.GLEW_MESA_ycbcr_texture", ":GLEW_MESA_ycbcr_texture", 13,
     "GLEW_MESA_ycbcr_texture() -> int\n\nGLEW's availability flag of GL_MESA_ycbcr_texture as the host left it: 1 or "
     "0."},
};

template <GLboolean *Flag, int Row>
PyObject *readFlag(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  constexpr const FlagSite &kSite = kFlagSites[Row];
  Arguments<0> arguments;
  // Parser errors go back as they are; the failure below also gets a traceback entry.
  if (!arguments.parse(args, nargs, kwnames, kSite.format, kNoKeywords)) {
    return nullptr;
  }
  PyObject *result = PyLong_FromLong(*Flag);
  return result ? result : failAt(kModuleFile, kSite.failLine, kSite.qualifiedName);
}

template <typename Function>
constexpr PyMethodDef method(int row, Function function) {
  // The function's real signature differs from PyCFunction; the METH flags tell the interpreter
  // how to call it.
  return {kFlagSites[row].name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
          METH_FASTCALL | METH_KEYWORDS, kFlagSites[row].doc};
}

const PyMethodDef kMethods[kFlagCount] = {
    method(0, readFlag<&__GLEW_MESA_pack_invert, 0>),
    method(1, readFlag<&__GLEW_MESA_resize_buffers, 1>),
    method(2, readFlag<&__GLEW_MESA_window_pos, 2>),
    method(3, readFlag<&__GLEW_MESA_ycbcr_texture, 3>),
};

}  // namespace

// Exactly kFlagCount rows with no null row at the end, so a caller must copy by count.
const PyMethodDef *availabilityFlagMethods() { return kMethods; }

}  // namespace mesa
