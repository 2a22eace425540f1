#!/usr/bin/env bash
# Check the include graph, set up, configure, build and run the whole test suite under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# The folders' include graph first: no cycles, no game code included by the engine layer.
bash scripts/check-includes.sh
bash scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan "$@"

# The decoders of outside data, fuzzed briefly (clang, libFuzzer).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz
