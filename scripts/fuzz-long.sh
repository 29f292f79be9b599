#!/usr/bin/env bash
# Fuzzes the index reader for a long time (default one hour) on the suite's corpus:
#   scripts/fuzz-long.sh [SECONDS] [JOBS]
# Crashes are written to build/fuzz/artifacts; turn each into a named regression test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
jobs=${2:-$(nproc)}
"$root/scripts/build.sh" fuzz
fuzz="$root/build/fuzz/tests/fuzz"
mkdir -p "$fuzz/seeds" "$fuzz/index_reader-corpus" "$root/build/fuzz/artifacts"
"$fuzz/tarnquil_make_seed_corpus" "$fuzz/seeds"
cd "$root/build/fuzz"
"$fuzz/tarnquil_index_reader_fuzzer" -max_total_time="$seconds" -max_len=65536 -jobs="$jobs" \
  -workers="$jobs" -print_final_stats=1 -artifact_prefix="$root/build/fuzz/artifacts/" \
  "$fuzz/index_reader-corpus" "$fuzz/seeds"
