#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the sound library, and the tests and benchmarks that reach into its engine, with clang++ and
# its thread-safety analysis (build-clang/): every lock its annotations name must be held, and taken in
# order, where they say; then the rules broken on purpose (tests/lock_rules.cpp), each of which it must
# refuse. Nothing built is run: scripts/test-threads.sh runs the same code under ThreadSanitizer.
#   scripts/check-locks.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-clang"

bash "$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DREDHILL_THREAD_SAFETY=ON -DREDHILL_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target tracksound tracksound_heard_position_test tracksound_server_output_test \
  tracksound_mix_bench server_heard_bench
ctest --test-dir "$build" -L locks --output-on-failure
