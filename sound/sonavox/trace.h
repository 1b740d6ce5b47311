// SPDX-License-Identifier: MIT
// Trace lines and script-ending failures of the module, both on C's standard output.
#pragma once

// Writes `line` as it stands and flushes, so traces keep their place even on a pipe.
void trace(const char *line);

// Prints the formatted message and raises SystemExit(1) (boost::python::error_already_set), which
// ends the host script with status 1 unless it is caught. Python thread only.
[[noreturn]] void endProcess(const char *format, ...) __attribute__((format(printf, 1, 2)));
