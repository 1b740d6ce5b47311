#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Unpacks Debian's own source packages of libopenmpt and kissfft into DIR for the web build, which
# compiles them with emscripten. Nothing else is fetched: apt checks them against the archive's
# signed index. Idempotent.
#   scripts/web-sources.sh DIR
set -euo pipefail
dir=$1
packages=(libopenmpt kissfft)
mkdir -p "$dir"
cd "$dir"

have_all() {
  for p in "${packages[@]}"; do
    compgen -G "$p-[0-9]*/debian/changelog" >/dev/null || return 1
  done
}
have_all && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# Source packages need the archive's deb-src index; where only binary ones are configured, the
# same archive's sources are added beside them.
if ! apt-get source --download-only -q "${packages[@]}" >/dev/null 2>&1; then
  list=/etc/apt/sources.list.d/redhill-deb-src.sources
  if [ ! -e "$list" ] && [ -e /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$list" >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -q
  apt-get source --download-only -qq "${packages[@]}" >/dev/null
fi
for dsc in *.dsc; do
  folder=$(sed -n 's/^Source: //p' "$dsc" | head -1)
  compgen -G "$folder-[0-9]*/debian/changelog" >/dev/null && continue
  dpkg-source -x "$dsc" >/dev/null 2>&1
done
have_all
