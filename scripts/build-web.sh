#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up and builds the demo's web page in build-web/: the page, the program (demo.js and
# demo.wasm) and its data, with libopenmpt and kissfft compiled from Debian's source packages.
# With CI set, compiler warnings in our own code are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-web"

bash "$root/scripts/setup.sh"
bash "$root/scripts/web-sources.sh" "$build/sources"

cmake_flags=()
[ -n "${CI:-}" ] && cmake_flags+=(-DREDHILL_WERROR=ON)
# Debian's emscripten finds its own JavaScript parser among Debian's node modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root/web" -B "$build" -G Ninja -DREDHILL_WEB_SOURCES="$build/sources" "${cmake_flags[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

echo "The page is in $build. To watch it, serve the folder and open the address it prints:"
echo "  /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory $build 8000"
