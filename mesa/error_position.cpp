// SPDX-License-Identifier: MIT
#include "error_position.h"

#include "module_state.h"

#include <frameobject.h>

namespace mesa {

const char *errorFile = kModuleFile;
int errorLine = 0;

namespace {

// An empty code object at errorFile:errorLine and a frame over it, as the interpreter builds
// the entries of its own extension modules. Its name serves as co_name and co_qualname, and
// a new frame has run no instruction, so its line is the code's first line.
PyObject *makeFrame(const char *qualifiedName) {
  PyCodeObject *code = PyCode_NewEmpty(errorFile, qualifiedName, errorLine);
  if (!code) {
    return nullptr;
  }
  PyObject *frame =
      reinterpret_cast<PyObject *>(PyFrame_New(PyThreadState_Get(), code, PyModule_GetDict(moduleObject), nullptr));
  Py_DECREF(code);
  return frame;
}

}  // namespace

void addTracebackEntry(const char *qualifiedName) {
  // The objects are built with the exception set aside: the interpreter must not run with one pending.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyObject *frame = makeFrame(qualifiedName);
  PyErr_Clear();
  if (!frame) {
    PyErr_Restore(type, value, traceback);
    return;
  }
  // Kept so that a failed append can put the original exception back untouched.
  Py_XINCREF(type);
  Py_XINCREF(value);
  Py_XINCREF(traceback);
  PyErr_Restore(type, value, traceback);
  if (PyTraceBack_Here(reinterpret_cast<PyFrameObject *>(frame)) == 0) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
  } else {
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
  }
  Py_DECREF(frame);
}

PyObject *failAt(const char *file, int line, const char *qualifiedName) {
  errorFile = file;
  errorLine = line;
  addTracebackEntry(qualifiedName);
  return nullptr;
}

}  // namespace mesa
