// SPDX-License-Identifier: MIT
#include "raising.h"

#include "module_state.h"

namespace mesa {

// Turns an object, or a failed lookup, into a pending Python exception. raiseUnsupported fetches
// the class from the module, calls it with the two names and passes the result here; raiseObject
// only borrows its argument, so the caller still releases it.
void raiseObject(PyObject *object) {
  // ((E, 1), 2) unwraps to (E, 1) and then to E. An empty tuple ends the loop and gets the
  // TypeError at the end.
  while (PyTuple_Check(object) && PyTuple_GET_SIZE(object) > 0) {
    object = PyTuple_GET_ITEM(object, 0);
  }
  if (PyExceptionInstance_Check(object)) {
    PyErr_SetObject(PyExceptionInstance_Class(object), object);
    return;
  }
  if (PyExceptionClass_Check(object)) {
    PyObject *instance = PyObject_CallNoArgs(object);
    if (!instance) {
      return;
    }
    if (PyExceptionInstance_Check(instance)) {
      PyErr_SetObject(object, instance);
    } else {
      PyErr_Format(PyExc_TypeError, "calling %R should have returned an instance of BaseException, not %R", object,
                   Py_TYPE(instance));
    }
    Py_DECREF(instance);
    return;
  }
  PyErr_Format(PyExc_TypeError, "exceptions must be strings, classes, or instances, not %s", Py_TYPE(object)->tp_name);
}

void raiseUnsupported(PyObject *extensionName, PyObject *functionName) {
  PyObject *errorClass = PyObject_GetAttr(moduleObject, names.VexilError);
  if (!errorClass) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Clear();
      // A deleted class reads as an undefined name; other lookup errors stay pending unchanged.
      PyErr_SetObject(PyExc_NameError, names.VexilError);
    }
    return;
  }
  PyObject *arguments[] = {extensionName, functionName};
  PyObject *error = PyObject_Vectorcall(errorClass, arguments, 2, nullptr);
  Py_DECREF(errorClass);
  if (!error) {
    return;
  }
  raiseObject(error);
  Py_DECREF(error);
}

}  // namespace mesa
