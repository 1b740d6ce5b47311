// SPDX-License-Identifier: MIT
#include "trace.h"

#include <boost/python.hpp>

#include <cstdarg>
#include <cstdio>

namespace {

// Python's print keeps its own buffer; without this, a script's last lines before the
// failure would be lost when the process ends.
void flushPythonStdout() {
  namespace bp = boost::python;
  try {
    bp::object out = bp::import("sys").attr("stdout");
    if (!out.is_none()) {
      out.attr("flush")();
    }
  } catch (const bp::error_already_set &) {
    PyErr_Clear();
  }
}

}  // namespace

void trace(const char *line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
}

void endProcess(const char *format, ...) {
  flushPythonStdout();
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
  // SystemExit rather than exit(): an uncaught one ends the script with status 1 and prints
  // nothing more, while finally blocks, atexit handlers and the flush of Python's buffers run,
  // and a caller may catch it.
  namespace bp = boost::python;
  const bp::object status(1);
  PyErr_SetObject(PyExc_SystemExit, status.ptr());
  throw bp::error_already_set();
}
