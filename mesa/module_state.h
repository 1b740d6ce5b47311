// SPDX-License-Identifier: MIT
// State made once at import and kept until the process ends. The interpreter lock guards it.
#pragma once
#include "python_api.h"

namespace mesa {

// Interned once so that no call path builds a string.
struct Names {
  PyObject *Exception = nullptr;
  PyObject *VexilError = nullptr;
  PyObject *VexilArrayError = nullptr;
  PyObject *init = nullptr;
  PyObject *str = nullptr;
  PyObject *value = nullptr;
  PyObject *doc = nullptr;
  PyObject *moduleAttribute = nullptr;
  PyObject *builtinsAttribute = nullptr;
  PyObject *packInvertConstant = nullptr;
  PyObject *unsignedShort88Constant = nullptr;
  PyObject *unsignedShort88RevConstant = nullptr;
  PyObject *ycbcrConstant = nullptr;
  PyObject *windowPosExtension = nullptr;
  PyObject *resizeBuffersExtension = nullptr;
  PyObject *moduleName = nullptr;
};

struct Texts {
  PyObject *vexilErrorDoc = nullptr;
  PyObject *vexilArrayErrorDoc = nullptr;
  PyObject *vexilErrorFormat = nullptr;
  PyObject *vexilArrayErrorFormat = nullptr;
};

extern Names names;
extern Texts texts;
extern PyObject *moduleObject;
extern PyObject *builtinsModule;

// False with an exception pending if the interpreter ran out of memory.
bool makeNamesAndTexts();

}  // namespace mesa
