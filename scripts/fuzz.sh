#!/usr/bin/env bash
# A longer fuzz campaign: every target under tests/fuzz/ for SECONDS (default 600), at most
# FUZZ_JOBS targets at once (default: half the cores), then one line per target with its
# executions, coverage (edges), features, corpus size and findings (crash-, leak-, timeout- and
# oom- files). Seeds come from tests/fuzz/corpus/<target>/, what is found goes to
# build/fuzz-corpus/<target>/ (kept between campaigns), findings and logs to
# build/fuzz-campaign/<target>/. FUZZ_BUILD chooses the build folder (default build/fuzz, the
# "fuzz" preset; it is built first).
#   scripts/fuzz.sh [SECONDS]
# Exit 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
build=${FUZZ_BUILD:-build/fuzz}
if [ "$build" = build/fuzz ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz >/dev/null
fi
out=build/fuzz-campaign
mkdir -p "$out"

run_one() {
  local name=$1 seconds=$2 build=$3 out=$4
  local dir="$out/$name" found="build/fuzz-corpus/$name" seeds="tests/fuzz/corpus/$name"
  mkdir -p "$dir" "$found"
  rm -f "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*
  local corpora=("$found")
  [ -d "$seeds" ] && corpora+=("$seeds")
  # One process per target: it stops at its first finding (saved as a file for the report).
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    "$build/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=30 \
    -artifact_prefix="$dir/" \
    -print_funcs=0 -print_final_stats=1 "${corpora[@]}" >"$dir/log" 2>&1 || true
}
export -f run_one

targets=()
for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$out"

status=0
printf '%-20s %14s %8s %8s %8s %9s\n' target executions cov ft corpus findings
for name in "${targets[@]}"; do
  log="$out/$name/log"
  # libFuzzer's status lines read "#N <event> cov: C ft: F corp: K/..."; the last one counts.
  last=$(grep -aoE '^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1 || true)
  execs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.*corp: ([0-9]+).*/\1/p' <<<"$last")
  findings=$(find "$out/$name" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  [ "$findings" -gt 0 ] && status=1
  printf '%-20s %14s %8s %8s %8s %9s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$findings"
done
exit $status
