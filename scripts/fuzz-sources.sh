#!/usr/bin/env bash
# Prints cmake/FuzzSources.cmake: the game sources the fuzz targets link. Configures a fuzz build
# that links the whole game library (GLOWDASH_FUZZ_OWN_LIB=OFF, build folder FUZZ_SOURCES_BUILD,
# default build/fuzz-sources, otherwise as the "fuzz" preset), builds the targets, links each
# again with a link map and lists the library members the linker took. Run it when a fuzz target
# fails to link after a change (an undefined reference: a used source has a new dependency).
#   scripts/fuzz-sources.sh > cmake/FuzzSources.cmake
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_SOURCES_BUILD:-build/fuzz-sources}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DGLOWDASH_FUZZ=ON -DGLOWDASH_BENCH=OFF -DGLOWDASH_FUZZ_OWN_LIB=OFF >/dev/null
cmake --build "$build" --target fuzz_all >&2
maps=$(mktemp -d)
trap 'rm -rf "$maps"' EXIT
targets=$(cd "$build" && ninja -t targets all | sed -nE 's/^(fuzz_[a-z_]+_fuzz): .*/\1/p' | sort -u)
for target in $targets; do
  # The link command ninja ran, again with a map and a scratch output.
  command=$(cd "$build" && ninja -t commands "$target" | tail -1)
  command=${command#': && '}
  command=${command%' && :'}
  (cd "$build" && eval "${command/ -o $target / -o $maps/$target -Wl,-Map=$maps/$target.map }")
done
# A map names each member taken from an archive at the start of a line: "libglowdash_lib.a(X.cpp.o)".
members=$(cat "$maps"/*.map | grep -oE '^libglowdash_lib\.a\([^)]+\.cpp\.o\)' | sed -E 's/^[^(]+\(//; s/\.o\)$//' | sort -u)
echo '# The game sources the fuzz targets link (scripts/fuzz-sources.sh prints this file).'
echo 'set(GLOWDASH_FUZZ_LIB_SOURCES'
for member in $members; do
  # Member names are the sources' file names, unique under src/ outside the tool.
  find src -name "$member" -not -path 'src/tool/*' | sed 's/^/  /'
done | sort
echo ')'
