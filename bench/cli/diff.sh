#!/usr/bin/env bash
# Comparing two archives: tarnquil-cli diff of two 1 GiB archives that differ in 10 entries,
# against cmp of the same two files.
#
#   bench/cli/diff.sh [RUNS]        (default 5 runs per contestant; at least 3)
#
# The archives are made by tarnquil-cli create from 64 generated files of 16 MiB (random
# bytes), the second after one byte in the middle of 10 of the files is changed. Both are read
# once before the runs (warm cache), and the two contestants run in turn, run by run. cmp stops
# at its first difference, so it runs with -l, which reads and compares the whole of both
# files: the work diff cannot skip when every name's sizes agree. Its list goes to a file:
# GNU cmp takes output to /dev/null as -s and stops at the first difference again. Prints a markdown table (median seconds, the
# ratio) and asserts no times.
#
# TARNQUIL_CLI: the program (default: build/native/cli/tarnquil-cli).
# TARNQUIL_BENCH_DATA: scratch folder (default /tmp/tarnquil-bench/diff), removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/cli/common.sh"
runs=${1:-5}
[ "$runs" -ge 3 ] || { echo "at least 3 runs" >&2; exit 2; }
cli=${TARNQUIL_CLI:-$root/build/native/cli/tarnquil-cli}
[ -x "$cli" ] || { echo "$cli is needed (scripts/build.sh native)" >&2; exit 2; }
data=${TARNQUIL_BENCH_DATA:-/tmp/tarnquil-bench/diff}
rm -rf "$data"
mkdir -p "$data/old"
trap 'rm -rf "$data"' EXIT

for i in $(seq -w 0 63); do
  head -c $((16 << 20)) /dev/urandom >"$data/old/file$i.bin"
done
"$cli" create "$data/old.big" "$data/old" >/dev/null
cp -r "$data/old" "$data/new"
for i in $(seq 0 9); do
  file=$(printf '%s/new/file%02d.bin' "$data" $((i * 6 + 1)))
  printf 'X' | dd of="$file" bs=1 seek=$((8 << 20)) conv=notrunc status=none
done
"$cli" create "$data/new.big" "$data/new" >/dev/null
rm -rf "$data/old" "$data/new"

status=0
"$cli" diff "$data/old.big" "$data/new.big" >"$data/diff.txt" || status=$?
[ "$status" -eq 1 ] || { echo "diff exited $status, not 1" >&2; exit 1; }
changed=$(grep -c '^changed ' "$data/diff.txt")
[ "$changed" -eq 10 ] || { echo "diff found $changed changed entries, not 10" >&2; exit 1; }

cat "$data/old.big" "$data/new.big" >/dev/null
declare -a diff_times cmp_times
for run in $(seq "$runs"); do
  start=$(now); "$cli" diff "$data/old.big" "$data/new.big" >/dev/null || true; end=$(now)
  diff_times+=("$(echo "$end - $start" | bc -l)")
  start=$(now); cmp -l "$data/old.big" "$data/new.big" >"$data/cmp.txt" || true; end=$(now)
  cmp_times+=("$(echo "$end - $start" | bc -l)")
done
d=$(printf '%s\n' "${diff_times[@]}" | median)
c=$(printf '%s\n' "${cmp_times[@]}" | median)
size=$(stat -c %s "$data/old.big")
echo "| two archives of $size bytes, 10 entries differ | median s ($runs runs) |"
echo "|---|---|"
printf '| cmp -l | %.3f |\n' "$c"
printf '| tarnquil-cli diff | %.3f (%.2f x cmp) |\n' "$d" "$(echo "$d / $c" | bc -l)"
