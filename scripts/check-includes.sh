#!/usr/bin/env bash
# Prints the folder-level include graph of src/ (src/<folder>, src/platform/<sub>) with the
# number of includes on each edge, and fails (exit 1, naming the files) when folders include
# each other in a cycle or when src/platform/ includes game code. Only "..." includes count; they
# are written from src/ ("core/Session.hpp").
set -euo pipefail
cd "$(dirname "$0")/.."

tops=$(cd src && for d in */; do printf '%s ' "${d%/}"; done)
report=$(mktemp)
trap 'rm -f "$report"' EXIT

grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' src \
  --include='*.hpp' --include='*.cpp' --include='*.h' |
awk -v tops="$tops" '
function unit(path,    n, p) {
  n = split(path, p, "/")
  if (n < 2 || !(p[1] in top)) return ""
  if (p[1] == "platform") return n > 2 ? "platform/" p[2] : "platform"
  return p[1]
}
# Tarjan: components of folders that reach each other; emitted dependencies first.
function visit(v,    i, w, c) {
  index_[v] = low[v] = counter++
  stack[++sp] = v; onstack[v] = 1
  for (i = 1; i <= nout[v]; i++) {
    w = out[v, i]
    if (!(w in index_)) { visit(w); if (low[w] < low[v]) low[v] = low[w] }
    else if (onstack[w] && index_[w] < low[v]) low[v] = index_[w]
  }
  if (low[v] == index_[v]) {
    c = ++ncomp
    do { w = stack[sp--]; onstack[w] = 0; comp[w] = c; members[c] = members[c] " " w; size[c]++ } while (w != v)
  }
}
BEGIN { n = split(tops, t, " "); for (i = 1; i <= n; i++) top[t[i]] = 1 }
{
  file = $0; sub(/:.*/, "", file)
  inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
  rel = file; sub(/^src\//, "", rel)
  from = unit(rel); to = unit(inc)
  if (from == "") next
  node[from] = 1
  if (to == "" || to == from) next
  node[to] = 1
  if (!((from, to) in count)) out[from, ++nout[from]] = to
  count[from, to]++
  if (!index(" " files[from, to] " ", " " file " ")) files[from, to] = files[from, to] " " file
}
END {
  for (v in node) {
    if (!(v in index_)) visit(v)
    for (i = 2; i <= nout[v]; i++)  # the included folders by name
      for (j = i; j > 1 && out[v, j - 1] > out[v, j]; j--) { w = out[v, j]; out[v, j] = out[v, j - 1]; out[v, j - 1] = w }
  }
  for (c = 1; c <= ncomp; c++) {
    lv = 0
    split(substr(members[c], 2), m, " ")
    for (j = 1; j <= size[c]; j++)
      for (i = 1; i <= nout[m[j]]; i++) {
        d = comp[out[m[j], i]]
        if (d != c && level[d] + 1 > lv) lv = level[d] + 1
      }
    level[c] = lv
  }
  for (v in node) {
    line = ""
    for (i = 1; i <= nout[v]; i++) line = line (i > 1 ? ", " : " -> ") out[v, i] " (" count[v, out[v, i]] ")"
    printf "G\t%02d\t%s\t%s%s\n", level[comp[v]], v, v, line
  }
  for (c = 1; c <= ncomp; c++) {
    if (size[c] < 2) continue
    printf "E\t%03d\t0\terror: folders include each other in a cycle:%s\n", c, members[c]
    for (k in count) {
      split(k, e, SUBSEP)
      if (comp[e[1]] == c && comp[e[2]] == c) printf "E\t%03d\t1\t  %s -> %s:%s\n", c, e[1], e[2], files[e[1], e[2]]
    }
  }
  for (k in count) {
    split(k, e, SUBSEP)
    if (e[1] ~ /^platform/ && e[2] !~ /^platform/)
      printf "E\t999\t1\terror: the engine layer includes game code: %s -> %s:%s\n", e[1], e[2], files[e[1], e[2]]
  }
}' >"$report"

echo "Folder include graph of src/ (level: folder -> included folders (includes)):"
grep '^G' "$report" | sort -t $'\t' -k2,2 -k3,3 | awk -F '\t' '{ printf "  %2d: %s\n", $2, $4 }'
if grep -q '^E' "$report"; then
  grep '^E' "$report" | sort | cut -f4-
  exit 1
fi
