// SPDX-License-Identifier: MIT
// Where a failure is reported: every failure after argument parsing adds one synthetic
// traceback entry naming the module function, at a fixed file and line.
#pragma once
#include "python_api.h"

namespace mesa {

inline constexpr const char *kModuleFile = "mesa";
inline constexpr const char *kVexilFile = "vexil";

extern const char *errorFile;
extern int errorLine;

// Appends an entry at errorFile:errorLine named qualifiedName to the pending exception's
// traceback. If the entry cannot be made the pending exception is left as it was.
void addTracebackEntry(const char *qualifiedName);

// Sets the error position, adds the entry and gives the failure result.
PyObject *failAt(const char *file, int line, const char *qualifiedName);

}  // namespace mesa
