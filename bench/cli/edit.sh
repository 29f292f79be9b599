#!/usr/bin/env bash
# Editing in place: tarnquil-cli add replacing one 4 KiB entry, against cp of the same archive.
#
#   bench/cli/edit.sh [RUNS]        (default 5 runs per contestant; at least 3)
#
# Two archives from the window benchmark's generator: 320 large entries (about 1 GiB) and
# 100,000 small ones. In each, the middle entry is first made a 4 KiB entry (not timed); then,
# run by run, in rotating order, cp copies the archive to a fresh file; "cp, then sync" copies
# it over an existing copy and flushes that to disk, the work an edit cannot skip (it flushes
# the new file before the rename, and the rename lets go of the old archive); and tarnquil-cli
# add replaces that entry with other 4 KiB. All on the same disk with the archive read once
# just before (warm cache) and everything flushed (sync) before the clock starts. Peak resident
# memory is GNU time's maximum resident set size (cp's from the plain cp runs). After the runs,
# the edited archive must list the same names in the same order, verify clean, and extract to
# the source tree with only the replaced file differing. Prints a markdown table (median seconds, ratios, peak
# memory) and writes it to bench/cli/edit-results.md. Asserts no times.
#
# TARNQUIL_CLI: the program (default: build/native/cli/tarnquil-cli).
# TARNQUIL_MAKE_ARCHIVES: the archive generator (default:
#   build/bench-native/bench/tarnquil_make_bench_archives).
# TARNQUIL_BENCH_ARCHIVES: where the generator keeps its archives and trees (default
#   /tmp/tarnquil-bench/window, shared with the window benchmark; kept).
# TARNQUIL_BENCH_DATA: scratch folder for copies and outputs (default /tmp/tarnquil-bench/edit),
#   removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/cli/common.sh"
bench_setup "${1:-}" 5 3 edit
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (scripts/install-deps.sh)" >&2; exit 2; }

"$generator" "$archives" >&2
rm -rf "$data"
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT

# Runs a command under GNU time; prints "SECONDS PEAK_KIB".
measure() {
  local start end
  start=$(now)
  /usr/bin/time -f %M -o "$data/peak" "$@" >/dev/null
  end=$(now)
  printf '%s %s\n' "$(echo "$end - $start" | bc -l)" "$(cat "$data/peak")"
}

# 4 KiB of bytes that differ from run to run.
replacement() {
  head -c 4096 /dev/urandom >"$data/replacement.bin"
}

sets=(large small-100000)
tools=(cp cp+sync add)
declare -A seconds peaks labels
for set in "${sets[@]}"; do
  archive=$data/$set.hog
  cp "$archives/$set.hog" "$archive"
  count=$("$cli" list "$archive" | wc -l)
  # The middle entry's name: the listing is size, offset, then the name as stored.
  name=$("$cli" list --json "$archive" | python3 -c '
import json, sys
entries = json.load(sys.stdin)["entries"]
print(entries[len(entries) // 2]["name"])')
  "$cli" list "$archive" | awk '{ print $4 }' >"$data/names-before"
  replacement
  "$cli" add "$archive" "$data/replacement.bin" --as "$name"
  labels[$set]="$count entries, $(($(stat -c %s "$archive") / 1048576)) MiB"

  for ((run = 0; run < runs; run++)); do
    for ((k = 0; k < ${#tools[@]}; k++)); do
      tool=${tools[$(((run + k) % ${#tools[@]}))]}
      case $tool in
        cp) rm -f "$data/copy.hog" ;;
        cp+sync) [ -f "$data/copy.hog" ] || cp "$archive" "$data/copy.hog" ;;
        add) replacement ;;
      esac
      cat "$archive" >/dev/null
      sync
      case $tool in
        cp) result=$(measure cp "$archive" "$data/copy.hog") ;;
        cp+sync) result=$(measure sh -c 'cp "$1" "$2" && sync "$2"' sh "$archive" "$data/copy.hog") ;;
        add) result=$(measure "$cli" add "$archive" "$data/replacement.bin" --as "$name") ;;
      esac
      seconds[$set,$tool]+="${result% *} "
      peaks[$set,$tool]+="${result#* } "
      echo "$set run $((run + 1)) $tool: ${result% *} s, ${result#* } KiB" >&2
    done
  done
  rm -f "$data/copy.hog"

  # The last replacement is the one the archive holds now.
  "$cli" list "$archive" | awk '{ print $4 }' >"$data/names-after"
  cmp -s "$data/names-before" "$data/names-after" || { echo "$set: names or order changed" >&2; exit 1; }
  "$cli" verify "$archive" >/dev/null || { echo "$set: edited archive does not verify" >&2; exit 1; }
  "$cli" extract "$archive" -C "$data/out" >/dev/null
  relative=${name//\\//}
  cmp -s "$data/replacement.bin" "$data/out/$relative" || { echo "$set: replaced entry is wrong" >&2; exit 1; }
  differing=$({ diff -rq "$archives/$set.tree" "$data/out" || true; } | wc -l)
  [ "$differing" -eq 1 ] || { echo "$set: $differing files differ from the source, expected 1" >&2; exit 1; }
  rm -rf "$data/out" "$archive"
done

table=$(
  echo "Replacing one 4 KiB entry in place, warm page cache, median of $runs runs ($(nproc) cores, $(uname -r), $(df -T "$data" | awk 'NR==2 { print $2 }'))."
  echo
  echo "| archive | tarnquil-cli add | cp | cp over a copy, then sync | add / cp | add / (cp, then sync) | peak memory, add | peak memory, cp |"
  echo "|---|---|---|---|---|---|---|---|"
  for set in "${sets[@]}"; do
    declare -A m
    for tool in "${tools[@]}"; do
      m[$tool]=$(echo "${seconds[$set,$tool]}" | tr ' ' '\n' | grep . | median)
    done
    add_peak=$(echo "${peaks[$set,add]}" | tr ' ' '\n' | grep . | sort -n | tail -1)
    cp_peak=$(echo "${peaks[$set,cp]}" | tr ' ' '\n' | grep . | sort -n | tail -1)
    printf "| %s | %.3f s | %.3f s | %.3f s | %.2f | %.2f | %.1f MiB | %.1f MiB |\n" "${labels[$set]}" \
      "${m[add]}" "${m[cp]}" "${m[cp+sync]}" "$(echo "${m[add]} / ${m[cp]}" | bc -l)" \
      "$(echo "${m[add]} / ${m[cp+sync]}" | bc -l)" "$(echo "$add_peak / 1024" | bc -l)" \
      "$(echo "$cp_peak / 1024" | bc -l)"
  done
)
echo "$table"
echo "$table" >"$root/bench/cli/edit-results.md"
