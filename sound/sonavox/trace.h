// Trace lines and process-ending failures of the module, both on C's standard output.
#pragma once

// Writes `line` as it stands and flushes, so traces keep their place even on a pipe.
void trace(const char *line);

// Prints the formatted message and ends the host process with status 1.
[[noreturn]] void endProcess(const char *format, ...) __attribute__((format(printf, 1, 2)));
