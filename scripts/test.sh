#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up the machine, builds everything and runs every test through ctest on a private display.
#   scripts/test.sh             the normal build, in build/, and the web page, in build-web/
#   scripts/test.sh --sanitize  the ASan + UBSan build, in build-asan/ (the Python tests load the modules into the
#                               interpreter with the sanitizer runtimes preloaded)
# With CI set (as CI runs it), compiler warnings are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/setup.sh"
bash "$root/scripts/setup-web.sh"

build="$root/build"
cmake_flags=()
[ -n "${CI:-}" ] && cmake_flags+=(-DREDHILL_WERROR=ON)
if [ "${1:-}" = "--sanitize" ]; then
  build="$root/build-asan"
  cmake_flags+=(-DREDHILL_SANITIZE=ON)
  # Mesa, SDL and the X libraries keep allocations until exit; the suppressions name only them.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

cmake -S "$root" -B "$build" -G Ninja "${cmake_flags[@]}"
cmake --build "$build" -j"$(nproc)"
# The page's tests run in the browser, which no sanitizer reaches: the normal build runs them.
if [ "${1:-}" != "--sanitize" ]; then
  bash "$root/scripts/build-web.sh"
fi

# The GL tests draw on a fresh Xvfb; the whole-program tests start their own.
PYTHONPATH="$root/support" /usr/bin/python3 -m redhill_support.display \
  ctest --test-dir "$build" --output-on-failure --timeout 900 -j"$(nproc)"
