#!/usr/bin/env bash
# Builds the release and its Debian package: build/release/glowdash_VERSION_ARCH.deb (the version
# is the CMake project's, the dependencies are dpkg-shlibdeps' for the linked libraries).
# Install it with: apt install ./build/release/glowdash_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
# What the package holds: the two programs, the demo songs and sounds, the manual pages.
cmake --build --preset release --target glowdash glowdash-tool glowdash_demo_songs glowdash_man_pages
(cd build/release && cpack -G DEB)
