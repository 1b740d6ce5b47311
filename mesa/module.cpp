// SPDX-License-Identifier: MIT
// PyInit_mesa: the function table, the exception classes and the enumerant constants.
#include "availability_flags.h"
#include "error_position.h"
#include "extension_wrappers.h"
#include "module_state.h"
#include "vexil_classes.h"

#include <algorithm>

namespace mesa {

namespace {

// Assembles the module on import. The two method tables are copied into one before the module is
// created from it; then come the builtins reference, the shared names, the exception classes and
// the constants. The names must precede the constants, whose attribute names are members of that
// shared object. A step that fails gives up the module and returns null.
struct Constant {
  PyObject *Names::*name;
  long value;
  int failLine;
};

constexpr Constant kConstants[] = {
    {&Names::packInvertConstant, 0x8758, 16},
    {&Names::unsignedShort88Constant, 0x85BA, 260},
    {&Names::unsignedShort88RevConstant, 0x85BB, 261},
    {&Names::ycbcrConstant, 0x8757, 262},
};

// The extra slot stays zero and ends the table for the interpreter: 4 flags + 25 wrappers + 1 =
// 30.
PyMethodDef functionTable[kFlagCount + kWrapperCount + 1];

// The stub mesa.pyi repeats it word for word.
constexpr const char kModuleDoc[] =
    "GLEW's GL_MESA_pack_invert, GL_MESA_resize_buffers, GL_MESA_window_pos and\n"
    "GL_MESA_ycbcr_texture for Python: their availability flags, entry points and enumerants.\n"
    "\n"
    "The host program has made a GL context current and initialised GLEW. Every wrapper raises\n"
    "VexilError when the host's GLEW does not offer its extension.";

// The size of -1 says that the module keeps its state in globals.
PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT, "mesa", kModuleDoc, -1, functionTable, nullptr, nullptr, nullptr, nullptr};

// The traceback entry comes first because its frame takes its globals from moduleObject, which is
// cleared next.
PyObject *failInit(PyObject *module, const char *file, int line) {
  failAt(file, line, "mesa");
  Py_CLEAR(moduleObject);
  Py_DECREF(module);
  return nullptr;
}

// Consumes the reference to value and accepts null, so the result of PyLong_FromLong can be passed
// in unchecked.
bool setAttribute(PyObject *module, PyObject *name, PyObject *value) {
  if (!value) {
    return false;
  }
  int status = PyObject_SetAttr(module, name, value);
  Py_DECREF(value);
  return status == 0;
}

}  // namespace

PyObject *initModule() {
  std::copy_n(availabilityFlagMethods(), kFlagCount, functionTable);
  std::copy_n(extensionWrapperMethods(), kWrapperCount, functionTable + kFlagCount);

  PyObject *module = PyModule_Create(&moduleDef);
  if (!module) {
    return nullptr;
  }
  // Held for the life of the process: the wrappers look VexilError up through it.
  moduleObject = Py_NewRef(module);

  builtinsModule = PyImport_ImportModule("builtins");
  if (!builtinsModule || PyModule_AddObjectRef(module, "__builtins__", builtinsModule) != 0) {
    return failInit(module, kModuleFile, 1);
  }
  if (!makeNamesAndTexts() || !internWrapperNames()) {
    return failInit(module, kModuleFile, 1);
  }
  if (!addVexilClasses(module)) {
    Py_CLEAR(moduleObject);
    Py_DECREF(module);
    return nullptr;
  }
  for (const Constant &constant : kConstants) {
    if (!setAttribute(module, names.*constant.name, PyLong_FromLong(constant.value))) {
      return failInit(module, kModuleFile, constant.failLine);
    }
  }
  return module;
}

}  // namespace mesa

PyMODINIT_FUNC PyInit_mesa() { return mesa::initModule(); }
