#!/usr/bin/env bash
# Takes the desktop metadata's screenshots (packaging/screenshots/) with the game's own
# --screenshot option, from the release build. The metadata names them under the homepage's
# screenshots/ folder, where they are published.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target glowdash glowdash-tool
game=$PWD/build/release/glowdash
out=$PWD/packaging/screenshots
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p "$out"
"$game" --headless --frames 900 --seed 1 --song first_light --autoplay --data-dir "$data/play" \
    --screenshot "$out/play.png" >/dev/null
"$game" --headless --frames 400 --seed 1 --data-dir "$data/title" --screenshot "$out/title.png" >/dev/null
echo "screenshots: $out/play.png $out/title.png"
