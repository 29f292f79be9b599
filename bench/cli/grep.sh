#!/usr/bin/env bash
# grep -F: tarnquil-cli grep over the 100,000-entry benchmark archive against rg -F (Debian's
# ripgrep) over the same files as a folder tree, both warm, in the same run; then the share
# of decoding when the entries are compressed.
#
#   bench/cli/grep.sh [RUNS]        (default 5 runs per measure; at least 1)
#
# 1. small-100000 from the window benchmark's generator (random bytes, 64 B to 16 KiB each)
#    and its tree: a needle that occurs nowhere, so every byte is searched. rg stops reading a
#    file at its first NUL byte by default and these files are binary, so rg -F -a (every
#    byte, as we search) is measured too.
# 2. The same names and sizes filled with text lines (key = value, a few words), packed once
#    plain and once with --compress: tarnquil-cli on both archives (the difference is the
#    decoding) and rg -F on the tree, with a needle in about one line of 2,000.
# Every measure is run once to warm the page cache, then RUNS times; the median is shown.
# Both programs use every core. Prints a markdown table; asserts no times.
#
# TARNQUIL_CLI, TARNQUIL_MAKE_ARCHIVES, TARNQUIL_BENCH_ARCHIVES, TARNQUIL_BENCH_DATA: as in
# mount.sh (data default /tmp/tarnquil-bench/grep; the text tree and archives are kept there).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/cli/common.sh"
bench_setup "${1:-}" 5 1 grep
command -v rg >/dev/null || { echo "rg is needed (apt-get install ripgrep)" >&2; exit 2; }

"$generator" "$archives" >&2
small=$archives/small-100000.hog
tree=$archives/small-100000.tree
mkdir -p "$data"

# The text variant: the same relative paths and sizes, lines of text instead of random bytes.
text=$data/text.tree
if [ ! -e "$data/text.complete" ]; then
  rm -rf "$text"
  python3 - "$tree" "$text" <<'PY'
import os, sys
src, dst = sys.argv[1], sys.argv[2]
words = ("unit", "speed", "armor", "weapon", "range", "cost", "build", "time", "health", "sight")
n = 0
for folder, _, files in sorted(os.walk(src)):
    for name in sorted(files):
        size = os.path.getsize(os.path.join(folder, name))
        out = []
        length = 0
        while length < size:
            n += 1
            line = "%s_%s = %d ; %s %s\n" % (words[n % 10], words[(n // 10) % 10], n % 997,
                                              words[(n * 7) % 10], "MaxUnits" if n % 2000 == 0 else "")
            out.append(line)
            length += len(line)
        target = os.path.join(dst, os.path.relpath(folder, src), name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w") as f:
            f.write("".join(out)[:size])
PY
  (cd "$text" && "$cli" create "$data/text-plain.big" . >/dev/null)
  (cd "$text" && "$cli" create --compress "$data/text-packed.big" . >/dev/null)
  touch "$data/text.complete"
fi

measure() {  # NAME COMMAND...: warm once, then the median of RUNS runs, in seconds
  local name=$1
  shift
  "$@" >/dev/null 2>&1 || true
  local times=() i start
  for ((i = 0; i < runs; i++)); do
    start=$(now)
    "$@" >/dev/null 2>&1 || true
    times+=("$(echo "$(now) - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | median | xargs printf '| %s | %.3f |\n' "$name"
}

bytes() { du -sb --apparent-size "$1" | cut -f1; }
echo "small-100000: $(bytes "$small") bytes in the archive; cores: $(nproc)"
echo
echo "| measure (median of $runs) | seconds |"
echo "|---|---|"
needle=tarnquil-needle
measure "tarnquil-cli grep -F (random bytes)" "$cli" grep -F "$needle" "$small"
measure "rg -F (random bytes; stops at a file's first NUL)" rg -F "$needle" "$tree"
measure "rg -F -a (random bytes, every byte)" rg -F -a "$needle" "$tree"
measure "tarnquil-cli grep -F (text, stored plain)" "$cli" grep -F MaxUnits "$data/text-plain.big"
measure "tarnquil-cli grep -F (text, compressed)" "$cli" grep -F MaxUnits "$data/text-packed.big"
measure "rg -F (text tree)" rg -F MaxUnits "$text"
measure "tarnquil-cli grep regex (text, stored plain)" "$cli" grep 'Max[A-Z][a-z]+s$' "$data/text-plain.big"
measure "rg regex (text tree)" rg 'Max[A-Z][a-z]+s$' "$text"
measure "tarnquil-cli extract --decompress (text, compressed; decoding and writing)" \
  sh -c "rm -rf '$data/out' && '$cli' extract --decompress '$data/text-packed.big' -C '$data/out'"
rm -rf "$data/out"
echo
echo "Matching lines agree: $("$cli" grep -F MaxUnits "$data/text-packed.big" | wc -l) (tarnquil-cli)," \
     "$(rg -F MaxUnits "$text" | wc -l) (rg)"
