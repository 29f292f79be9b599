# Sourced by the command-line benchmarks that measure the window benchmark's archives
# (edit.sh, mount.sh): the run count and where the programs and folders are, then the clock
# and the median.
#
#   bench_setup ARGS_RUNS DEFAULT_RUNS MIN_RUNS NAME
# sets runs (ARGS_RUNS, else DEFAULT_RUNS, at least MIN_RUNS), cli, generator, archives and
# data (TARNQUIL_BENCH_DATA, default /tmp/tarnquil-bench/NAME), and checks that both programs
# are built.
bench_setup() {
  runs=${1:-$2}
  if [ "$runs" -lt "$3" ]; then
    echo "at least $3 runs" >&2
    exit 2
  fi
  cli=${TARNQUIL_CLI:-$root/build/native/cli/tarnquil-cli}
  generator=${TARNQUIL_MAKE_ARCHIVES:-$root/build/bench-native/bench/tarnquil_make_bench_archives}
  archives=${TARNQUIL_BENCH_ARCHIVES:-/tmp/tarnquil-bench/window}
  data=${TARNQUIL_BENCH_DATA:-/tmp/tarnquil-bench/$4}
  for program in "$cli" "$generator"; do
    [ -x "$program" ] || { echo "$program is needed (scripts/bench.sh builds it)" >&2; exit 2; }
  done
}

now() { date +%s.%N; }
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
