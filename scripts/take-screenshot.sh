#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Grabs one frame of the running demo for the README.
#   scripts/take-screenshot.sh [seconds into the run] [output png]
# Uses the demo built in build/ (or $REDHILL_BUILD_DIR), a private virtual display when there is
# none, and the silent audio driver.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${REDHILL_BUILD_DIR:-$root/build}"
at="${1:-9}"
out="${2:-$root/docs/screenshot.png}"

PYTHONPATH="$root/support" exec /usr/bin/python3 "$root/scripts/grab_frame.py" "$build/demo/demo" "$at" "$out"
