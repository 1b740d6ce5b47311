// SPDX-License-Identifier: MIT
// GLEW_MESA_pack_invert() and its three siblings: GLEW's availability flags, read at every call.
#pragma once
#include "python_api.h"

namespace mesa {

inline constexpr int kFlagCount = 4;

const PyMethodDef *availabilityFlagMethods();

}  // namespace mesa
