#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one libFuzzer harness of a fuzz build for a number of seconds, seeded from
# fuzz/seeds and the fixtures the build made; the corpus grown stays in the build.
#   [FUZZ_SEED=N] fuzz/run.sh BUILD_DIR fuzz_module|fuzz_stream|fuzz_texture SECONDS
# Exits nonzero when the harness finds a crash, leak or hang (saved as BUILD_DIR/fuzz-artifacts/TARGET-*).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
target=$2
seconds=$3

seeds=$build/fuzz-seeds/$target
corpus=$build/fuzz-corpus/$target
artifacts=$build/fuzz-artifacts
mkdir -p "$seeds" "$corpus" "$artifacts"

fixtures=$build/sound/tracksound/tests/fixtures
pictures=$build/demo/picture_fixtures
# Real game music and sounds from Debian packages that scripts/setup.sh installs.
games=/usr/share/games
case $target in
  fuzz_module) sources=("$fixtures"/*.xm "$games"/tecnoballz/musics/*.mod) ;;
  fuzz_stream) sources=("$root"/fuzz/seeds/stream/* "$fixtures"/*.{wav,flac,ogg,mp3} "$fixtures"/*.bin
                        "$games"/tecnoballz/sounds/r{aspire,atom,brique1}.wav /usr/share/sounds/freedesktop/stereo/*.oga) ;;
  fuzz_texture) sources=("$root"/fuzz/seeds/texture/* "$pictures"/loader/*.png "$pictures"/root/data/*.png) ;;
  *) echo "unknown harness $target" >&2; exit 2 ;;
esac
# Small seeds only: big ones slow every run and add nothing a small one does not.
for f in "${sources[@]}"; do
  [ -f "$f" ] && [ "$(stat -L -c %s "$f")" -le 65536 ] && cp "$f" "$seeds/"
done

# Allocations beyond 2 GB fail (as they would on a small machine) instead of counting as a crash.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=2000:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# SDL's audio is never opened by the harnesses; keep it off any device all the same.
export SDL_AUDIODRIVER=dummy

# FUZZ_SEED fixes the order of the mutations, so a run can be repeated (CI sets it).
seed_flag=()
[ -n "${FUZZ_SEED:-}" ] && seed_flag=(-seed="$FUZZ_SEED")

exec "$build/fuzz/$target" "${seed_flag[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -malloc_limit_mb=2048 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" "$seeds"
