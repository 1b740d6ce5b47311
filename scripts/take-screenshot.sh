#!/usr/bin/env bash
# Grabs one frame of the running demo for the README.
#   tools/take-screenshot.sh [seconds into the run] [output png]
# Uses the demo built in build/ (or $REDHILL_BUILD_DIR), a virtual display when there is none,
# and the silent audio driver.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${REDHILL_BUILD_DIR:-$root/build}"
at="${1:-9}"
out="${2:-$root/docs/screenshot.png}"

. "$root/tools/xvfb.sh"
redhill_ensure_display

cd "$root"
SDL_AUDIODRIVER=dummy "$build/demo/demo" >/dev/null &
demo=$!
trap 'kill "$demo" 2>/dev/null || true' EXIT
sleep "$at"
# The demo's window is the one 640 x 480 client; its title is the demo time.
offset=$(xwininfo -root -children |
  awk '/\("demo" "demo"\)/ && / 640x480\+/ {split($(NF-1), g, "+"); print g[2] "," g[3]; exit}')
[ -n "$offset" ] || { echo "no demo window found" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
ffmpeg -loglevel error -y -f x11grab -video_size 640x480 -i "$DISPLAY+$offset" -frames:v 1 "$out"
echo "$out"
