// SPDX-License-Identifier: MIT
// Exported calls of this library's own: mixing on demand, and where the listener is.
#include "error_state.h"
#include "library.h"
#include "tracksound.h"

using namespace tracksound;

extern "C" {

int TRACKSOUND_Render(short *stereo, int frames) {
  return guarded<int>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> int {
    Library &lib = library();
    // From a callback, the render that runs it has the output: a nested one would mix
    // into the middle of the caller's buffer, or wait for itself.
    if (Mixer::onMixingThread()) {
      return fail(FSOUND_ERR_BUSY, -1);
    }
    Output *output = nullptr;
    {
      MutexLock lock(lib.lifecycle);
      if (!lib.output) {
        return fail(FSOUND_ERR_UNINITIALIZED, -1);
      }
      if (lib.outputType != TRACKSOUND_OUTPUT_MANUAL || stereo == nullptr || frames < 0) {
        return fail(FSOUND_ERR_INVALID_PARAM, -1);
      }
      output = lib.output.get();
      ++lib.rendering;  // FSOUND_Close waits for this call
    }
    struct Done {
      Library &lib;
      ~Done() {
        {
          MutexLock lock(lib.lifecycle);
          --lib.rendering;
        }
        lib.renderingDone.notify_all();
      }
    } done{lib};
    // Callbacks run on this thread, outside the library's state lock, as on a mixing thread;
    // renders from other threads wait for this one to end.
    return output->render(stereo, frames);
  });
}

long long TRACKSOUND_GetHeardFrame(void) {
  return guarded<long long>(-1, FSOUND_ERR_INVALID_PARAM, [&]() -> long long {
    Library &lib = library();
    MutexLock lock(lib.mixer.state());
    if (!lib.mixer.session.initialised) {
      return fail(FSOUND_ERR_UNINITIALIZED, -1LL);
    }
    return lib.mixer.heardFrame();
  });
}

long long TRACKSOUND_GetCallbackFrame(void) { return callbackHeardFrame(); }

}  // extern "C"
