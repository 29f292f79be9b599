#!/usr/bin/env bash
# The editor's figures, in one run with Tarnquil.exe under the same Wine, on the generated
# 100,000-entry archive of the window benchmark (small-100000):
#   - open to a usable list: the editor (the archive dropped on its window) against Tarnquil.exe's
#     Open Archive, and the private memory each grows by;
#   - one click on the Size heading, and one keystroke in the filter box;
#   - Save after replacing one 4 KiB entry, against tarnquil-cli.exe add of the same change
#     under the same Wine (each run on a fresh copy of the archive).
#
#   bench/editor.sh [RUNS]      (default 3 runs; the median is printed)
#
# Prints a markdown table. Archives go to TARNQUIL_BENCH_ARCHIVES (default
# /tmp/tarnquil-bench/window, shared with the window benchmark; kept), scratch copies to
# TARNQUIL_BENCH_DATA (default /tmp/tarnquil-bench/editor; removed). Asserts no times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
archives=${TARNQUIL_BENCH_ARCHIVES:-/tmp/tarnquil-bench/window}
data=${TARNQUIL_BENCH_DATA:-/tmp/tarnquil-bench/editor}

. "$root/bench/editor-common.sh"
editor_bench_setup tarnquil-cli "TimeEditor Tarnquil tarnquil-cli"
rm -rf "$data" && mkdir -p "$data"
trap 'rm -rf "$data"; "$root/scripts/wine-session.sh" stop "$session"' EXIT

# The middle entry, and 4 KiB of other bytes under its own leaf name.
entries=100000
name=$("$native/cli/tarnquil-cli" list "$archives/small-100000.hog" | sed -n "$((entries / 2))p" | awk '{print $NF}')
leaf=${name##*\\}
mkdir -p "$data/in"
head -c 4096 /dev/urandom >"$data/in/$leaf"

results=()
cli=()
for run in $(seq "$runs"); do
  cp "$archives/small-100000.hog" "$data/editor.hog"
  cat "$data/editor.hog" >/dev/null
  results+=("$("$loader" "$win/bench/TimeEditor.exe" "$(winpath "$win/editor/TarnquilEditor.exe")" \
                "$(winpath "$win/ui/Tarnquil.exe")" "$(winpath "$data/editor.hog")" "$entries" "$name" \
                "$(winpath "$data/in/$leaf")" </dev/null 2>/dev/null 9>&- | tr -d '\r')")
  cp "$archives/small-100000.hog" "$data/cli.hog"
  cat "$data/cli.hog" >/dev/null
  sync
  start=$(date +%s%N)
  "$loader" "$win/cli/tarnquil-cli.exe" add "$(winpath "$data/cli.hog")" "$(winpath "$data/in/$leaf")" \
    --as "$name" </dev/null >/dev/null 2>&1 9>&-
  cli+=("$(( ($(date +%s%N) - start) / 1000000 ))")
done

printf '%s\n' "${results[@]}" >"$data/results.jsonl"
printf '%s\n' "${cli[@]}" >"$data/cli.txt"
python3 - "$data/results.jsonl" "$data/cli.txt" "$flavour" <<'PY'
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
cli = [float(x) for x in open(sys.argv[2]) if x.strip()]
bad = [r for r in rows if not r.get("ok")]
if bad or not rows:
    sys.exit(f"a run went wrong: {bad or 'no result'}")
m = lambda key: statistics.median(r[key] for r in rows)
mib = lambda b: b / 1048576
t_open, e_open = m("tarnquil_open_ms"), m("editor_open_ms")
t_grow = m("tarnquil_private_open") - m("tarnquil_private_idle")
e_grow = m("editor_private_open") - m("editor_private_idle")
c = statistics.median(cli)
print(f"100,000 entries, the {sys.argv[3]} build under Wine, median of {len(rows)} runs\n")
print("| figure | Tarnquil Editor | against | ratio | aim |")
print("|---|---:|---:|---:|---|")
print(f"| open to a usable list | {e_open:.0f} ms | Tarnquil.exe Open Archive {t_open:.0f} ms | {t_open / e_open:.1f}x faster | at least 8x faster |")
print(f"| private memory growth on open | {mib(e_grow):.1f} MiB | Tarnquil.exe {mib(t_grow):.1f} MiB | {e_grow / t_grow:.2f} | at most 0.25 |")
print(f"| sort by size (click on the heading) | {m('sort_ms'):.0f} ms | | | under 100 ms |")
print(f"| one keystroke in the filter ({rows[0]['filtered']:,} rows left) | {m('keystroke_ms'):.0f} ms | | | under 100 ms |")
print(f"| Save after replacing one 4 KiB entry | {m('save_ms'):.0f} ms | tarnquil-cli.exe add {c:.0f} ms | {m('save_ms') / c:.2f} | at most 1.2 |")
PY
