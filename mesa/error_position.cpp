#include "error_position.h"

#include "module_state.h"

#include <frameobject.h>
#include <opcode.h>

namespace mesa {

const char* errorFile = kModuleFile;
int errorLine = 0;

namespace {

// A lone RESUME, where a new frame is taken to stand (without it the frame stands past the
// end of its code and has no line), and one location entry for it: no columns, line delta 0.
// The frame's line and the code's positions then both read errorLine.
constexpr char kBytecode[] = {char(RESUME), 0};
constexpr int kNoColumnsEntry = 13;
constexpr char kLineTable[] = {char(0x80 | (kNoColumnsEntry << 3) | (1 - 1)), 0};

PyObject* makeFrame(const char* qualifiedName) {
  PyObject* file = PyUnicode_FromString(errorFile);
  PyObject* name = PyUnicode_FromString(qualifiedName);
  PyObject* empty = PyTuple_New(0);
  PyObject* bytecode = PyBytes_FromStringAndSize(kBytecode, sizeof kBytecode);
  PyObject* lineTable = PyBytes_FromStringAndSize(kLineTable, sizeof kLineTable);
  PyObject* exceptionTable = PyBytes_FromStringAndSize(nullptr, 0);
  PyObject* frame = nullptr;
  if (file && name && empty && bytecode && lineTable && exceptionTable) {
    PyCodeObject* code = PyCode_New(0, 0, 0, 0, 0, bytecode, empty, empty, empty, empty, empty, file, name, name,
                                    errorLine, lineTable, exceptionTable);
    if (code) {
      frame = reinterpret_cast<PyObject*>(
          PyFrame_New(PyThreadState_Get(), code, PyModule_GetDict(moduleObject), nullptr));
      Py_DECREF(code);
    }
  }
  Py_XDECREF(file);
  Py_XDECREF(name);
  Py_XDECREF(empty);
  Py_XDECREF(bytecode);
  Py_XDECREF(lineTable);
  Py_XDECREF(exceptionTable);
  return frame;
}

}  // namespace

void addTracebackEntry(const char* qualifiedName) {
  // The objects are built with the exception set aside: the interpreter must not run with one pending.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyObject* frame = makeFrame(qualifiedName);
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
  if (PyTraceBack_Here(reinterpret_cast<PyFrameObject*>(frame)) == 0) {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
  } else {
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
  }
  Py_DECREF(frame);
}

PyObject* failAt(const char* file, int line, const char* qualifiedName) {
  errorFile = file;
  errorLine = line;
  addTracebackEntry(qualifiedName);
  return nullptr;
}

}  // namespace mesa
