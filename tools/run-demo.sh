#!/usr/bin/env bash
# Sets up the machine, builds the demo and runs it with the repository root as its working
# directory (it reads data/ from there).
#   With a display: the demo in its window.
#   Without one (DISPLAY unset): the demo on a virtual display, recorded with its music into
#   demo.mp4 at the repository root (tools/record_demo.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${REDHILL_BUILD_DIR:-$root/build}"

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target demo

cd "$root"
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/demo/demo"
fi

# No display: the demo on a virtual display, recorded with its music into a video.
exec /usr/bin/python3 "$root/tools/record_demo.py" --build-dir "$build" --output "$root/demo.mp4"
