#!/usr/bin/env bash
# Check the include graph, set up, check the style, configure, build and run the whole test suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz smoke runs. Tests run in
# parallel, one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
# The folders' include graph first: no cycles, no game code included by the engine layer.
bash scripts/check-includes.sh
bash scripts/setup.sh
jobs=$(nproc)

# Formatting and clang-tidy (scripts/check-style.sh says which files).
bash scripts/check-style.sh

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$jobs" "$@"

# The decoders of outside data, fuzzed briefly (clang, libFuzzer).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j "$jobs"
