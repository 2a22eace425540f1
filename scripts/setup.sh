#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Glow Dash need.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libcli11-dev libcpp-httplib-dev
  libsndfile1-dev libsoundtouch-dev libkissfft-dev
  librsvg2-dev  # SVG sprites (icons, covers) rasterised at the drawn size
  xvfb xauth xdotool
  # OpenGL renderer: GL/EGL loading; Mesa's EGL and llvmpipe for headless GL and its tests.
  libepoxy-dev libegl1 libegl-mesa0 libgl1-mesa-dri
  libglib2.0-dev  # GDBus: desktop notifications over the session bus
  dbus-daemon  # a private session bus for the desktop notifier test
  desktop-file-utils appstream  # checks of the installed desktop entry and metadata
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || true
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
