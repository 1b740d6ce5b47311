#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package the build, the demo and the tests need. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  googletest libgtest-dev
  libsdl1.2-dev libsdl-image1.2-dev
  libgl-dev libglu1-mesa-dev libglew-dev libgl1-mesa-dri libglut-dev
  libopenmpt-dev libsndfile1-dev libmpg123-dev libkissfft-dev
  python3-dev libboost-python-dev python3-pytest python3-numpy python3-pil python3-opengl
  python3-mypy  # stubtest checks the installed type stubs against the modules
  qemu-user  # runs the tintfix tests on emulated CPUs without AVX2 or AVX-512
  xvfb xauth xdotool x11-utils
  openmpt123 xmp sox libsox-fmt-all ffmpeg flac vorbis-tools lame
  fonts-dejavu-core
  clang libclang-rt-14-dev  # the libFuzzer harnesses' build (fuzz/), the lock check (check-locks.sh)
  clang-format  # scripts/check-format.sh (CI)
  lintian  # Debian's policy checks of the packages (packaging/tests)
  doxygen  # the sound library's reference from its header (target tracksound_docs)
  criticalmass-data tecnoballz-data sound-theme-freedesktop  # real XM, MOD and Ogg files for the sound library tests
  libpulse-dev  # the sound library's sound-server output
  # private sound servers in its tests and in bench/ (the av-sync and server benchmarks)
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus
  # the web page (scripts/build-web.sh): the compiler, the PNG decoder, and dpkg-source for the
  # source packages of libopenmpt and kissfft it compiles
  emscripten libstb-dev dpkg-dev
  chromium nodejs  # the web page's tests (web/), which also need npm (below) and scripts/setup-web.sh
)
# npm comes with some builds of nodejs; Debian's is a package of its own.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
