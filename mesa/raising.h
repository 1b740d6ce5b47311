// SPDX-License-Identifier: MIT
// Raising what Python code may have put in place of the module's exception class.
#pragma once
#include "python_api.h"

namespace mesa {

// The raise statement with one expression: tuples unwrap to their first item, an exception
// class is instantiated, an instance is raised as it is; anything else is a TypeError.
void raiseObject(PyObject *object);

// Raises whatever the module's VexilError attribute gives for these names, looked up now
// so that Python code can rebind or delete it.
void raiseUnsupported(PyObject *extensionName, PyObject *functionName);

}  // namespace mesa
