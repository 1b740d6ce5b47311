// SPDX-License-Identifier: MIT
// Code that breaks the sound library's lock rules, one rule per LOCK_RULE: clang's thread-safety
// analysis must refuse each (the test names the diagnostic it expects); rule 0 keeps them all and
// must compile clean, so a refusal is for the rule broken and not for the code around it.
#include "library.h"

#include <cstdint>

using tracksound::Library;
using tracksound::MutexLock;

namespace {

[[maybe_unused]] bool keepsTheRules(Library &lib, float *history) {
  {
    MutexLock lock(lib.lifecycle);
    if (!lib.output) return false;
  }
  MutexLock lock(lib.mixer.state());
  lib.mixer.copyHistory(history);
  return lib.mixer.session.initialised;
}

#if LOCK_RULE == 1
// The session read without the state lock.
[[maybe_unused]] bool sessionUnlocked(Library &lib) { return lib.mixer.session.initialised; }
#elif LOCK_RULE == 2
// The mix's history read while a block may be written into it.
[[maybe_unused]] void historyUnlocked(Library &lib, float *history) { lib.mixer.copyHistory(history); }
#elif LOCK_RULE == 3
// The output looked at without lifecycle, while a close may free it.
[[maybe_unused]] bool outputUnlocked(Library &lib) { return lib.output != nullptr; }
#elif LOCK_RULE == 4
// lifecycle taken under the state lock: a close holding lifecycle waits for the state lock.
[[maybe_unused]] void lifecycleAfterState(Library &lib) {
  MutexLock state(lib.mixer.state());
  MutexLock lifecycle(lib.lifecycle);
}
#elif LOCK_RULE == 5
// Mixing under the state lock, which every block takes itself.
[[maybe_unused]] void mixingUnderTheLock(Library &lib, float *stereo) {
  MutexLock lock(lib.mixer.state());
  lib.mixer.mixFloat(stereo, 256);
}
#endif

}  // namespace
