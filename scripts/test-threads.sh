#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the sound library's tests, its soak among them, and the ring that carries sonavox's
# instrument events off the mixing thread, in a ThreadSanitizer build (build-tsan/).
#   scripts/test-threads.sh
# TRACKSOUND_SOAK_SECONDS sets the soak's length (default 30 here). With CI set, warnings are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-tsan"

bash "$root/scripts/setup.sh"
cmake_flags=(-DREDHILL_TSAN=ON)
[ -n "${CI:-}" ] && cmake_flags+=(-DREDHILL_WERROR=ON)
cmake -S "$root" -B "$build" -G Ninja "${cmake_flags[@]}"
cmake --build "$build" -j"$(nproc)" --target tracksound_test tracksound_disk_output_test tracksound_soak_test \
  tracksound_heard_position_test tracksound_server_output_test sonavox_event_ring_test

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp:${TSAN_OPTIONS:-}"
export TRACKSOUND_SOAK_SECONDS="${TRACKSOUND_SOAK_SECONDS:-30}"
ctest --test-dir "$build" -L 'tracksound|threads' --output-on-failure --timeout 900 -j"$(nproc)"
