// SPDX-License-Identifier: MIT
// glResizeBuffersMESA and the 24 glWindowPos*MESA wrappers, called through the host's GLEW.
#pragma once
#include "python_api.h"

namespace mesa {

inline constexpr int kWrapperCount = 25;

// The wrappers' method table in registration order.
const PyMethodDef *extensionWrapperMethods();

// Interns the entry-point names that the wrappers hand to VexilError.
bool internWrapperNames();

}  // namespace mesa
