#!/usr/bin/env bash
# Installs the Debian packages Nightwarden needs to build, run and test.
# Runs apt-get only when something is missing, so a second run is quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libturbojpeg0-dev libgsm1-dev libasound2-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  libxrandr-dev libxss-dev
  libgtest-dev libgmock-dev libbenchmark-dev libspandsp-dev libssl-dev
  fonts-liberation fonts-dejavu-core xvfb xauth
  clang libclang-rt-14-dev llvm clang-format
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
