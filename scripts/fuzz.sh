#!/usr/bin/env bash
# A longer fuzz campaign over every target under tests/fuzz/, then one line per target with its
# executions, coverage (edges), features, corpus size and findings (crash-, leak-, timeout- and
# oom- files). Seeds come from tests/fuzz/corpus/<target>/, what is found goes to
# build/fuzz-corpus/<target>/ (kept between campaigns), findings and logs to FUZZ_OUT/<target>/
# (default build/fuzz-campaign, emptied first). FUZZ_BUILD chooses the build folder (default
# build/fuzz, the "fuzz" preset; it is built first).
#   scripts/fuzz.sh [SECONDS]
# By time (the default): every target runs for SECONDS (default 600), FUZZ_JOBS targets at once
# (default: half the cores).
# By executions: FUZZ_RUNS=N gives every target N executions, cut into FUZZ_UNITS runs (default 4)
# of N / FUZZ_UNITS executions each, at most SECONDS long. The runs form one queue worked by
# FUZZ_JOBS processes, so runs of one target may go at once; they share the target's corpus
# folder (libFuzzer reloads it each second). FUZZ_FIRST="a b" queues those targets' runs first
# (the slow ones, so that the queue ends evenly). FUZZ_TARGETS="a b" runs only those targets.
# FUZZ_TIMEOUT (default 30) is the seconds one input may take before it counts as a finding; it
# is wall-clock time, so raise it on a loaded machine (a niced process may wait that long).
# Exit 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
runs=${FUZZ_RUNS:-0}
units=${FUZZ_UNITS:-4}
build=${FUZZ_BUILD:-build/fuzz}
timeout=${FUZZ_TIMEOUT:-30}
if [ "$build" = build/fuzz ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz >/dev/null
fi
out=${FUZZ_OUT:-build/fuzz-campaign}
mkdir -p "$out"

run_one() {
  local name=$1 unit=$2 seconds=$3 runs=$4 build=$5 out=$6 timeout=$7
  local dir="$out/$name" found="build/fuzz-corpus/$name" seeds="tests/fuzz/corpus/$name"
  local corpora=("$found")
  [ -d "$seeds" ] && corpora+=("$seeds")
  local limit=()
  [ "$runs" -gt 0 ] && limit=(-runs="$runs")
  # One process per run: it stops at its first finding (saved as a file for the report).
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    "$build/fuzz_$name" -max_total_time="$seconds" "${limit[@]}" -max_len=4096 -rss_limit_mb=2048 -timeout="$timeout" \
    -artifact_prefix="$dir/" \
    -print_funcs=0 -print_final_stats=1 "${corpora[@]}" >"$dir/log.$unit" 2>&1 || true
}
export -f run_one

targets=()
for src in tests/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  only=" ${FUZZ_TARGETS:-${name%_fuzz}} "
  [[ "$only" == *" ${name%_fuzz} "* || "$only" == *" $name "* ]] && targets+=("$name")
done
for name in "${targets[@]}"; do
  mkdir -p "$out/$name" "build/fuzz-corpus/$name"
  rm -f "$out/$name"/crash-* "$out/$name"/leak-* "$out/$name"/timeout-* "$out/$name"/oom-* "$out/$name"/log*
done

# The queue: "target unit" lines, FUZZ_FIRST's targets first.
per_run=0
count=1
if [ "$runs" -gt 0 ]; then
  count=$units
  per_run=$(( (runs + units - 1) / units ))
fi
first=" ${FUZZ_FIRST:-} "
queue() {
  local name unit
  for unit in $(seq 1 "$count"); do
    for name in "${targets[@]}"; do
      [[ "$first" == *" ${name%_fuzz} "* || "$first" == *" $name "* ]] && echo "$name $unit"
    done
  done
  for unit in $(seq 1 "$count"); do
    for name in "${targets[@]}"; do
      [[ "$first" == *" ${name%_fuzz} "* || "$first" == *" $name "* ]] || echo "$name $unit"
    done
  done
}
# xargs puts each line's words after the fixed ones: $0..$4 are fixed, $5 and $6 the line's.
queue | xargs -P "$jobs" -L 1 bash -c 'run_one "$5" "$6" "$0" "$1" "$2" "$3" "$4"' \
  "$seconds" "$per_run" "$build" "$out" "$timeout"

status=0
printf '%-20s %14s %8s %8s %8s %9s\n' target executions cov ft corpus findings
for name in "${targets[@]}"; do
  execs=0 cov=0 ft=0
  for log in "$out/$name"/log.*; do
    [ -f "$log" ] || continue
    n=$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+).*/\1/p' "$log" | tail -1)
    execs=$(( execs + ${n:-0} ))
    # libFuzzer's status lines read "#N <event> cov: C ft: F corp: K/..."; a run's last one counts,
    # and the best run gives the target's coverage.
    last=$(grep -aoE '^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
    c=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")
    f=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")
    [ "${c:-0}" -gt "$cov" ] && cov=$c
    [ "${f:-0}" -gt "$ft" ] && ft=$f
  done
  corp=$(find "build/fuzz-corpus/$name" -maxdepth 1 -type f | wc -l)
  findings=$(find "$out/$name" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  [ "$findings" -gt 0 ] && status=1
  printf '%-20s %14s %8s %8s %8s %9s\n' "$name" "$execs" "$cov" "$ft" "$corp" "$findings"
done
exit $status
