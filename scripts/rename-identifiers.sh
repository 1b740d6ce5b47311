#!/usr/bin/env bash
# Renames constants and private data members to the naming of docs/code-style.md (clang-tidy's
# readability-identifier-naming fixes over a compile database), then formats the tree.
# Usage: bash scripts/rename-identifiers.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null

sources="^$root/(demo|sound|tintfix|mesa|fuzz|bench)/"
# Only what the note asks for: other kinds of name (the C API's, Python's, GL's) are left alone.
config="{Checks: '-*,readability-identifier-naming', HeaderFilterRegex: '$sources', CheckOptions: [
  {key: readability-identifier-naming.ConstexprVariablePrefix, value: k},
  {key: readability-identifier-naming.ConstexprVariableCase, value: CamelCase},
  {key: readability-identifier-naming.GlobalConstantPrefix, value: k},
  {key: readability-identifier-naming.GlobalConstantCase, value: CamelCase},
  {key: readability-identifier-naming.ClassConstantPrefix, value: k},
  {key: readability-identifier-naming.ClassConstantCase, value: CamelCase},
  {key: readability-identifier-naming.PrivateMemberSuffix, value: _}]}"

fixes=$(mktemp -d)
trap 'rm -rf "$fixes"' EXIT
# One fixes file per translation unit; clang-apply-replacements merges the ones a shared header repeats.
/usr/bin/python3 -c '
import json, re, sys
for unit in sorted({entry["file"] for entry in json.load(open(sys.argv[1]))}):
    if re.match(sys.argv[2], unit):
        print(unit)' "$build/compile_commands.json" "$sources" |
  nl -w1 -s' ' |
  xargs -P "$(nproc)" -L1 bash -c 'clang-tidy --quiet -p "$0" --config="$1" --export-fixes="$2/$3.yaml" "$4" > /dev/null' \
    "$build" "$config" "$fixes"
clang-apply-replacements "$fixes"
bash scripts/check-format.sh --fix
