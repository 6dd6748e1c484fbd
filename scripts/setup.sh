#!/usr/bin/env bash
# Installs what building and testing Korvane needs, from Debian's packages.
# Idempotent: installs only what is missing. Runs apt-get as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang
  libsdl-image1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
  libbz2-dev libmad0-dev libvorbisidec-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  fonts-ipafont-gothic bzip2
  vorbis-tools lame timgm6mb-soundfont
)
# The maintained SDL 1.2 build on SDL2 when the distribution has it; the classic
# build otherwise.
sdl=libsdl1.2-compat-dev
if ! dpkg-query -W -f='${Status}' libsdl1.2-dev 2>/dev/null | grep -q "ok installed"; then
  packages+=("$sdl")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt=(apt-get)
elif command -v sudo >/dev/null; then
  apt=(sudo apt-get)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${apt[@]}" update -qq
if ! "${apt[@]}" install -y -qq "${missing[@]}"; then
  # An older distribution without the compat build: fall back to classic SDL 1.2.
  missing=("${missing[@]/libsdl1.2-compat-dev/libsdl1.2-dev}")
  "${apt[@]}" install -y -qq "${missing[@]}"
fi
