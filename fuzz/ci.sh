#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer harnesses with clang in build-fuzz/ and runs each in turn.
#   fuzz/ci.sh [SECONDS]   seconds per harness, 60 by default
# With CI set, compiler warnings are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds="${1:-60}"

bash "$root/scripts/setup.sh"
cmake_flags=(-DREDHILL_SANITIZE=ON -DREDHILL_FUZZ=ON)
[ -n "${CI:-}" ] && cmake_flags+=(-DREDHILL_WERROR=ON)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja "${cmake_flags[@]}"
cmake --build "$build" -j"$(nproc)" --target fuzz_module fuzz_stream fuzz_texture fuzz_seed_fixtures
# A fixed seed: every run makes the same mutations in the same order. How many it gets through in its
# seconds depends on the machine, so a faster one can find what a slower one never reached.
for target in fuzz_module fuzz_stream fuzz_texture; do
  FUZZ_SEED="${FUZZ_SEED:-1}" bash "$root/fuzz/run.sh" "$build" "$target" "$seconds"
done
