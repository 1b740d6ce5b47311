#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the naming and braces of docs/code-style.md with clang-tidy (the root .clang-tidy) over
# every C and C++ unit of the tree, as CI does; --fix applies clang-tidy's fixes, then formats.
# Usage: bash scripts/check-tidy.sh [--fix] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
build=${1:-build}
# Configuring is enough: the units' flags are all clang-tidy needs.
cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null

units=$(/usr/bin/python3 -c '
import json, re, sys
for unit in sorted({entry["file"] for entry in json.load(open(sys.argv[1]))}):
    if re.match(sys.argv[2], unit):
        print(unit)' "$build/compile_commands.json" "^$root/(demo|sound|tintfix|mesa|fuzz|bench)/")

fixes=$(mktemp -d)
trap 'rm -rf "$fixes"' EXIT
# One fixes file per unit; clang-apply-replacements merges the ones a shared header repeats.
status=0
echo "$units" | nl -w1 -s' ' |
  xargs -P "$(nproc)" -L1 bash -c 'clang-tidy --quiet -p "$0" --export-fixes="$1/$2.yaml" "$3" 2> /dev/null' \
    "$build" "$fixes" || status=$?
if [ "$fix" -eq 1 ]; then
  clang-apply-replacements "$fixes"
  bash scripts/check-format.sh --fix
  exit 0
fi
if [ "$status" -ne 0 ]; then
  echo "Naming or braces differ from docs/code-style.md. Fix with: bash scripts/check-tidy.sh --fix" >&2
  exit 1
fi
