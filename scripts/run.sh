#!/usr/bin/env bash
# Set up, build (release) and start the game. Extra arguments go to glowdash.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target glowdash glowdash-tool
exec build/release/glowdash "$@"
