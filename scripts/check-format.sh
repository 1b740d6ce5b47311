#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the tracked C and C++ files are as clang-format leaves them; --fix formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${#files[@]}" -eq 0 ]; then exit 0; fi

if [ "$fix" -eq 1 ]; then
  "$clang_format" -i -- "${files[@]}"
  exit 0
fi
if ! "$clang_format" --dry-run --Werror -- "${files[@]}"; then
  # Another release of the formatter may lay out the same code differently.
  echo "Not formatted as .clang-format says ($("$clang_format" --version))." >&2
  echo "Fix with: bash scripts/check-format.sh --fix" >&2
  exit 1
fi
