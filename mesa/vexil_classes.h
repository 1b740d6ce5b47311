// SPDX-License-Identifier: MIT
// The module's two exception classes, VexilError and VexilArrayError.
#pragma once
#include "python_api.h"

namespace mesa {

// Creates both classes and sets them on the module. False with an exception pending and
// the traceback entry added.
bool addVexilClasses(PyObject *module);

}  // namespace mesa
