#!/usr/bin/env bash
# The style gate: every C++ file under src/, tests/ and bench/ formatted by .clang-format, and
# clang-tidy (the checks of .clang-tidy) without findings.
#
#   bash scripts/check-style.sh          clang-tidy over the sources changed since the merge base
#                                        with main (on main itself: by its last commit), a
#                                        changed header through the sources including it; the
#                                        whole tree when there is nothing to compare with or
#                                        .clang-tidy changed
#   bash scripts/check-style.sh --all    clang-tidy over the whole tree
#
# clang-tidy reads the compile database of the `tidy` preset (clang, with the fuzz targets and
# the benchmarks), configured here; nothing is built. Exits 1 on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=changed
[ "${1:-}" = "--all" ] && mode=all

mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp')

echo "style: clang-format over ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

cmake --preset tidy >/dev/null

# The translation units to check.
units=()
if [ "$mode" = changed ]; then
    # What this branch changes: against the merge base with main; on main itself (a clean CI
    # clone), what its last commit changed.
    base=""
    for ref in main origin/main; do
        if git rev-parse --verify -q "$ref" >/dev/null; then
            base=$(git merge-base HEAD "$ref" || true)
            break
        fi
    done
    if [ -n "$base" ] && [ "$base" = "$(git rev-parse HEAD)" ]; then
        base=$(git rev-parse --verify -q HEAD^ || true)
    fi
    if [ -z "$base" ]; then
        mode=all
    else
        mapfile -t changed < <({
            git diff --name-only --diff-filter=d "$base" -- src tests bench .clang-tidy
            git ls-files --others --exclude-standard -- src tests bench
        } | sort -u)
        for f in "${changed[@]}"; do
            case "$f" in
                .clang-tidy) mode=all ;;
                *.cpp) units+=("$f") ;;
                *.hpp)
                    # A header is checked through the units that include it directly.
                    include=${f#src/}
                    include=${include#tests/}
                    include=${include#bench/}
                    mapfile -t users < <(git grep -l -F "#include \"$include\"" -- '*.cpp' || true)
                    units+=("${users[@]}")
                    ;;
            esac
        done
        mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u | grep . || true)
    fi
fi
if [ "$mode" = all ]; then
    units=()
    for f in "${sources[@]}"; do [[ "$f" == *.cpp ]] && units+=("$f"); done
fi

if [ ${#units[@]} -eq 0 ]; then
    echo "style: no changed sources for clang-tidy"
    exit 0
fi
echo "style: clang-tidy over ${#units[@]} files ($mode)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Absolute paths: run-clang-tidy matches its arguments against the compile database as patterns.
paths=()
for f in "${units[@]}"; do paths+=("^$PWD/$f\$"); done
status=0
run-clang-tidy -p build/tidy -j "$(nproc)" -quiet "${paths[@]}" >"$log" 2>&1 || status=$?
if grep -E '(warning|error): ' "$log" | sort -u | grep .; then
    echo "style: clang-tidy found the problems above" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "style: clang-tidy failed" >&2
    exit 1
fi
echo "style: clean"
