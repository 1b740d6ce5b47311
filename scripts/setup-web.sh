#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the web tests' node packages into web/node_modules, exactly as web/package-lock.json pins them.
# Idempotent: nothing is fetched while node_modules matches the lockfile (npm's cache serves a repeat).
set -euo pipefail
web="$(cd "$(dirname "$0")/.." && pwd)/web"

command -v npm >/dev/null || { echo "npm is missing: run scripts/setup.sh" >&2; exit 1; }
stamp="$web/node_modules/.redhill-package-lock.json"
if cmp -s "$web/package-lock.json" "$stamp"; then
  exit 0
fi
# The tests drive Debian's Chromium; no browser of puppeteer's own is fetched.
(cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund)
cp "$web/package-lock.json" "$stamp"
