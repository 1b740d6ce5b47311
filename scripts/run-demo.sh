#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up the machine, builds the demo and runs it with the repository root as its working
# directory (it reads data/ from there).
#   With a display: the demo in its window.
#   Without one (DISPLAY unset): the show recorded frame by frame into demo.mp4 at the
#   repository root (demo --record), on a private virtual display that gives it its GL context.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${REDHILL_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target demo

cd "$root"
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/demo/demo"
fi

# No display: the show made into a video, in step whatever the machine's load.
PYTHONPATH="$root/support" exec /usr/bin/python3 -m redhill_support.display "$build/demo/demo" --record "$root/demo.mp4"
