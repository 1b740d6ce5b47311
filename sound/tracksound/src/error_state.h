// SPDX-License-Identifier: MIT
// The calling thread's last failure code, and the guard every exported call runs in.
#pragma once

#include "tracksound.h"

#include <exception>
#include <new>
#include <system_error>

namespace tracksound {

// Per thread, like errno: a failure on one thread never hides another's.
void setError(int code);
int lastError();

// Runs `body`; any escaping exception becomes `failCode` (out of memory and
// out of threads become FSOUND_ERR_MEMORY) and `failValue` is returned, so no
// C++ exception crosses the C boundary.
template <typename T, typename Body>
T guarded(T failValue, int failCode, Body &&body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc &) {
    setError(FSOUND_ERR_MEMORY);
  } catch (const std::system_error &) {
    setError(FSOUND_ERR_MEMORY);
  } catch (...) {
    setError(failCode);
  }
  return failValue;
}

// Sets `code` and returns `value`: keeps failure paths to one line.
template <typename T>
T fail(int code, T value) {
  setError(code);
  return value;
}

}  // namespace tracksound
