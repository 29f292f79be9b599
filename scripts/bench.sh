#!/usr/bin/env bash
# Builds the benchmarks and measures, in one run, Tarnquil.exe against its limits,
# tarnquil-cli against GNU tar, bsdtar and cp, its mount against archivemount and fuse-zip,
# and RefPack against zlib, then writes the tables into docs/PERFORMANCE.md and the plot
# docs/performance.png.
#   scripts/bench.sh [--repetitions N] [--only small-1000 ...]
# Archives, trees and outputs go to TARNQUIL_BENCH_DATA (default /tmp/tarnquil-bench, about
# 5 GiB). Not part of the test command; asserts no times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${TARNQUIL_BENCH_DATA:-/tmp/tarnquil-bench}

"$root/scripts/install-deps.sh"

# The Win32 side runs where Wine can run it: the shipped 32-bit build, or else the 64-bit one.
flavour=win32
loader=/usr/lib/wine/wine
if ! "$root/scripts/wine-can-run-32bit.sh"; then
  echo "This kernel cannot run 32-bit programs: measuring the 64-bit build of the same sources." >&2
  flavour=win64
  loader=/usr/lib/wine/wine64
fi
native=$root/build/bench-native
win=$root/build/bench-$flavour
TARNQUIL_BUILD_DIR=$native "$root/scripts/build.sh" native -DTARNQUIL_BENCH=ON
TARNQUIL_BUILD_DIR=$win "$root/scripts/build.sh" "$flavour" -DTARNQUIL_BENCH=ON

session=$win/wine-session
"$root/scripts/wine-session.sh" start "$session" "$loader" "$win/tests/support/WineKeepAlive.exe"
trap '"$root/scripts/wine-session.sh" stop "$session"' EXIT

# Each benchmark in a scratch folder of its own: the command-line one clears its folder.
TARNQUIL_CLI=$native/cli/tarnquil-cli TARNQUIL_BENCH_DATA=$data/cli "$root/bench/cli/run.sh"
TARNQUIL_CLI=$native/cli/tarnquil-cli TARNQUIL_MAKE_ARCHIVES=$native/bench/tarnquil_make_bench_archives \
  TARNQUIL_BENCH_ARCHIVES=$data/window TARNQUIL_BENCH_DATA=$data/edit "$root/bench/cli/edit.sh"
TARNQUIL_CLI=$native/cli/tarnquil-cli TARNQUIL_MAKE_ARCHIVES=$native/bench/tarnquil_make_bench_archives \
  TARNQUIL_BENCH_ARCHIVES=$data/window TARNQUIL_BENCH_DATA=$data/mount "$root/bench/cli/mount.sh"
TARNQUIL_COMPRESSION_BENCH=$native/bench/tarnquil_compression_bench \
  TARNQUIL_BENCH_DATA=$data/compression "$root/bench/compression/run.sh"

mkdir -p "$root/bench/results"
python3 "$root/bench/run_benchmarks.py" --native-build "$native" --win-build "$win" \
  --flavour "$flavour" --data "$data/window" --results "$root/bench/results/latest.json" \
  --document "$root/docs/PERFORMANCE.md" --plot "$root/docs/performance.png" \
  --cli-table "$root/bench/cli/results.md" --edit-table "$root/bench/cli/edit-results.md" \
  --mount-table "$root/bench/cli/mount-results.md" \
  --compression-table "$root/bench/compression/results.md" "$@"
