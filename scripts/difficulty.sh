#!/usr/bin/env bash
# Pass rates of the catalogue's songs for the autoplay bot's skills: every song (in catalogue
# order) x every skill, RUNS headless runs with seeds 1..RUNS, JOBS runs at a time. A run passes
# when it reaches the end of the level without a fall. Prints a Markdown table.
#
#   scripts/difficulty.sh [--runs N] [--jobs N] [--skills "novice casual expert"]
#                         [--songs "first_light ..."] [--bin build/release/glowdash]
#
# Build the release first: cmake --preset release && cmake --build --preset release -j4
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=50
jobs=8
skills="novice casual expert"
songs=""
bin="$root/build/release/glowdash"

while [[ $# -gt 0 ]]; do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        --skills) skills="$2"; shift 2 ;;
        --songs) songs="$2"; shift 2 ;;
        --bin) bin="$2"; shift 2 ;;
        *) echo "difficulty.sh: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
[[ -x "$bin" ]] || { echo "difficulty.sh: no game at $bin (build the release first)" >&2; exit 1; }
# The catalogue's song ids (fifth column), in its order.
[[ -n "$songs" ]] || songs="$(tail -n +2 "$root/assets/Content.csv" | awk -F'"' '{print $3}' | cut -d, -f5 | tr '\n' ' ')"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One line per run: song skill seed passed(1/0) progress
for song in $songs; do
    for skill in $skills; do
        for ((seed = 1; seed <= runs; ++seed)); do echo "$song $skill $seed"; done
    done
done | BIN="$bin" WORK="$work" xargs -P "$jobs" -n 3 bash -c '
    song="$1" skill="$2" seed="$3" bin="$BIN" work="$WORK"
    dir="$work/$song-$skill-$seed"
    line="$("$bin" --headless --song "$song" --autoplay --skill "$skill" --seed "$seed" \
            --data-dir "$dir" 2>/dev/null | tail -n 1)" || true
    rm -rf "$dir"
    progress="$(jq -r ".levelProgress // -1" <<<"$line" 2>/dev/null || echo -1)"
    how="$(jq -r ".deathChallenge // \"error\"" <<<"$line" 2>/dev/null || echo error)"
    passed=0
    [[ "$how" == finish_level ]] && passed=1
    echo "$song $skill $seed $passed $progress"
' _ >"$work/results"

# Rows: songs in catalogue order; columns: skills; cells: pass rate and mean progress.
printf '| song |'
for skill in $skills; do printf ' %s |' "$skill"; done
printf '\n|---|'
for skill in $skills; do printf -- '---|'; done
printf '\n'
for song in $songs; do
    printf '| %s |' "$song"
    for skill in $skills; do
        awk -v song="$song" -v skill="$skill" '
            $1 == song && $2 == skill { n++; p += $4; g += $5 }
            END { if (n) printf " %d %% (progress %d %%) |", 100 * p / n + 0.5, g / n + 0.5; else printf " - |" }
        ' "$work/results"
    done
    printf '\n'
done
echo
echo "$runs seeded runs per cell (seeds 1..$runs); pass = level finished without a fall."
