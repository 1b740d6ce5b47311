// SPDX-License-Identifier: MIT
// The interpreter's header comes before any standard header.
#pragma once
#define PY_SSIZE_T_CLEAN
#include <Python.h>
