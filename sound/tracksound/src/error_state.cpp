// SPDX-License-Identifier: MIT
#include "error_state.h"

namespace tracksound {
namespace {
thread_local int threadError = FSOUND_ERR_NONE;
}

void setError(int code) { threadError = code; }
// Reading does not clear the code: it stays until this thread's next setError.
int lastError() { return threadError; }

}  // namespace tracksound
