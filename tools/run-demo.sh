#!/usr/bin/env bash
# Sets up the machine, builds the demo and runs it with the repository root as its working
# directory (it reads data/ from there).
#   With a display: the demo in its window.
#   Without one (DISPLAY unset): the demo on a virtual display, its sound written to a file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target demo

cd "$root"
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/demo/demo"
fi

. "$root/tools/xvfb.sh"
redhill_ensure_display
audio="$build/demo-audio.raw"
echo "No display: running the demo on the virtual display $DISPLAY; its sound goes to $audio"
# One 1024-frame buffer at 44.1 kHz lasts 23 ms: the disk driver then writes in real time.
status=0
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" SDL_DISKAUDIODELAY=23 "$build/demo/demo" || status=$?
echo "The demo ended with status $status; its sound: $audio (raw 16-bit stereo at 44100 Hz)"
exit "$status"
