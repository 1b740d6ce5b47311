// SPDX-License-Identifier: MIT
#include "module_state.h"

namespace mesa {

// Holds the Python objects the module shares and builds its strings. makeNamesAndTexts fills names
// and texts through two helpers, each of which stores a new reference in the slot it is given and
// reports failure as a null slot. It has to succeed before the class and raising code runs, since
// they hand these slots straight to the C API. The two module pointers start null and are not set
// by it.
Names names;
Texts texts;
PyObject *moduleObject = nullptr;
PyObject *builtinsModule = nullptr;

namespace {

bool intern(PyObject *&slot, const char *text) {
  slot = PyUnicode_InternFromString(text);
  return slot != nullptr;
}

bool text(PyObject *&slot, const char *value) {
  slot = PyUnicode_FromString(value);
  return slot != nullptr;
}

}  // namespace

// The chain stops at the first string that can't be made, so the pending exception is that call's
// own and the slots after it are left unfilled.
bool makeNamesAndTexts() {
  return intern(names.Exception, "Exception") && intern(names.VexilError, "VexilError") &&
         intern(names.VexilArrayError, "VexilArrayError") && intern(names.init, "__init__") &&
         intern(names.str, "__str__") && intern(names.value, "value") && intern(names.doc, "__doc__") &&
         intern(names.moduleAttribute, "__module__") && intern(names.builtinsAttribute, "__builtins__") &&
         intern(names.packInvertConstant, "GL_PACK_INVERT_MESA") &&
         intern(names.unsignedShort88Constant, "GL_UNSIGNED_SHORT_8_8_MESA") &&
         intern(names.unsignedShort88RevConstant, "GL_UNSIGNED_SHORT_8_8_REV_MESA") &&
         intern(names.ycbcrConstant, "GL_YCBCR_MESA") && intern(names.windowPosExtension, "GL_MESA_window_pos") &&
         intern(names.resizeBuffersExtension, "GL_MESA_resize_buffers") && intern(names.moduleName, "mesa") &&
         text(texts.vexilErrorDoc, "Error for catching the use of non supported function calls") &&
         text(texts.vexilArrayErrorDoc,
              "Error to be thrown if trying to use fast access on an expected\n   iterable fails.") &&
         text(texts.vexilErrorFormat,
              "Non-supported extension \"%s\" for function \"%s\"!  Did you call glewInit?\n") &&
         text(texts.vexilArrayErrorFormat, "In method \"%s\", could not gain fast access to argument %i!\n");
}

}  // namespace mesa
