#!/usr/bin/env bash
# The editor's Search in Contents against GNU grep -r, in one run, on the generated
# 100,000-entry archive of the window benchmark (small-100000) and the same files as a tree:
#   - the editor (TimeEditorSearch.exe through its window, under Wine): a fixed string with
#     Match case, from Find to the window saying it is done;
#   - LC_ALL=C grep -r -F -l NEEDLE small-100000.tree, natively.
# Two needles: one that occurs nowhere, so every byte of every entry is read, and one of three
# letters that occurs in a few entries. The entries are random bytes, so each holds a NUL: the
# editor searches it as grep does a binary file, for whether it matches, and grep -l does the
# same (it stops at a file's first match and names the file), so the matching entries of one
# are the lines of the other.
# The archive and the tree are read once before the runs (warm page cache); the two sides take
# turns going first.
#
#   bench/editor-search.sh [RUNS]      (default 3 runs; the median is printed)
#
# Prints a markdown table. Archives go to TARNQUIL_BENCH_ARCHIVES (default
# /tmp/tarnquil-bench/window, shared with the window benchmark; kept). Asserts no times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
archives=${TARNQUIL_BENCH_ARCHIVES:-/tmp/tarnquil-bench/window}

. "$root/bench/editor-common.sh"
editor_bench_setup "" TimeEditorSearch
archive=$archives/small-100000.hog
tree=$archives/small-100000.tree
results=$(mktemp -d)
trap 'rm -rf "$results"; "$root/scripts/wine-session.sh" stop "$session"' EXIT

entries=100000
needles=(tarnquil-needle Big)
cat "$archive" >/dev/null
LC_ALL=C grep -r -F -l "${needles[0]}" "$tree" >/dev/null || true

editor() {
  "$loader" "$win/bench/TimeEditorSearch.exe" "$(winpath "$win/editor/TarnquilEditor.exe")" \
    "$(winpath "$archive")" "$entries" "${needles[@]}" </dev/null 2>/dev/null 9>&- | tr -d '\r' \
    >>"$results/editor.jsonl"
}
grep_tree() {  # one line per needle: NEEDLE MS MATCHING_FILES
  local needle start files
  for needle in "${needles[@]}"; do
    start=$(date +%s%N)
    files=$( (LC_ALL=C grep -r -F -l "$needle" "$tree" || [ $? -eq 1 ]) | wc -l)
    echo "$needle $(( ($(date +%s%N) - start) / 1000000 )) $files" >>"$results/grep.txt"
  done
}
load_before=$(cut -d' ' -f1 /proc/loadavg)
for run in $(seq "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then editor; grep_tree; else grep_tree; editor; fi
done

python3 - "$results/editor.jsonl" "$results/grep.txt" "$flavour" "$(nproc)" \
  "$load_before" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
bad = [r for r in rows if not r.get("ok")]
if bad or not rows:
    sys.exit(f"a run went wrong: {bad or 'no result'}")
grep = {}
for line in open(sys.argv[2]):
    needle, ms, files = line.split()
    grep.setdefault(needle, []).append((float(ms), int(files)))
print(f"{rows[0]['entries']:,} entries, 298 MiB; the {sys.argv[3]} build under Wine against native GNU grep; "
      f"median of {len(rows)} runs; {sys.argv[4]} cores, load average {sys.argv[5]} before and {sys.argv[6]} after\n")
print("| fixed string (Match case) | matching entries | Tarnquil Editor | grep -r -F -l | ratio | aim |")
print("|---|---:|---:|---:|---:|---|")
for i, search in enumerate(rows[0]["searches"]):
    needle = search["needle"]
    editor_ms = statistics.median(r["searches"][i]["ms"] for r in rows)
    grep_ms = statistics.median(ms for ms, _ in grep[needle])
    counts = {r["searches"][i]["entries"] for r in rows} | {files for _, files in grep[needle]}
    if len(counts) != 1:
        sys.exit(f"{needle}: the editor and grep disagree on the matching entries: {sorted(counts)}")
    where = "nowhere" if counts == {0} else "a few entries"
    ratio = f"{grep_ms / editor_ms:.1f}x faster" if editor_ms <= grep_ms else f"{editor_ms / grep_ms:.1f}x slower"
    print(f"| `{needle}` ({where}) | {counts.pop():,} | {editor_ms:.0f} ms | {grep_ms:.0f} ms | {ratio} | "
          "at least as fast as grep |")
unreadable = {s["unreadable"] for r in rows for s in r["searches"]}
if unreadable != {0}:
    print(f"\nThe editor could not read {' or '.join(map(str, sorted(unreadable)))} entries: random bytes that "
          "begin as a RefPack header does, taken as compressed and broken (grep reads them as they are).")
PY
