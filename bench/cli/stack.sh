#!/usr/bin/env bash
# A stack of many archives: tarnquil-cli conflicts over 40 generated archives holding 500,000
# entries in all, a tenth of them shadowing a copy in the archive before (half of those the
# same bytes, half other bytes of the same size, so that every one is compared byte by byte).
#
#   bench/cli/stack.sh [RUNS]        (default 5 runs; at least 3)
#
# The archives are written once by the small generator below (BIGF, 16-byte entries under
# names like "art\textures\a07\e012345.tga"), then conflicts runs RUNS times with the archives
# warm in the page cache. Prints the median time and the peak resident memory (GNU time's
# maximum resident set size), and checks the counts conflicts reports. Asserts no times.
#
# TARNQUIL_CLI: the program (default: build/native/cli/tarnquil-cli).
# TARNQUIL_BENCH_DATA: where the archives go (default /tmp/tarnquil-bench/stack; kept).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/cli/common.sh"
runs=${1:-5}
[ "$runs" -ge 3 ] || { echo "at least 3 runs" >&2; exit 2; }
cli=${TARNQUIL_CLI:-$root/build/native/cli/tarnquil-cli}
data=${TARNQUIL_BENCH_DATA:-/tmp/tarnquil-bench/stack}
[ -x "$cli" ] || { echo "$cli is needed (scripts/build.sh native)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (scripts/install-deps.sh)" >&2; exit 2; }

archives=40
per=12500
mkdir -p "$data"
if [ ! -f "$data/done-$archives-$per" ]; then
  python3 - "$data" "$archives" "$per" <<'PY'
import struct, sys
folder, count, per = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
shadowed = per // 10
for a in range(count):
    names, datas = [], []
    for e in range(per):
        if a > 0 and e < shadowed:
            # The name of entry e of the archive before; every other one with other bytes.
            name = "art\\textures\\a%02d\\e%06d.tga" % (a - 1, per - 1 - e)
            data = ("%015d" % ((a - 1) * per + per - 1 - e)) + ("x" if e % 2 else "\n")
        else:
            name = "art\\textures\\a%02d\\e%06d.tga" % (a, e)
            data = ("%015d" % (a * per + e)) + "\n"
        names.append(name.encode())
        datas.append(data.encode())
    index = sum(8 + len(n) + 1 for n in names)
    first = 16 + index
    total = first + sum(len(d) for d in datas)
    out = bytearray(b"BIGF" + struct.pack("<I", total) + struct.pack(">II", per, first))
    offset = first
    for n, d in zip(names, datas):
        out += struct.pack(">II", offset, len(d)) + n + b"\0"
        offset += len(d)
    for d in datas:
        out += d
    with open("%s/%03d_part.big" % (folder, a), "wb") as f:
        f.write(out)
PY
  touch "$data/done-$archives-$per"
fi

expected="$(( (archives - 1) * per / 10 )) names in more than one layer, $(( (archives - 1) * per / 20 )) with copies that differ"
"$cli" conflicts --game "$data" > /dev/null || true  # warm
times=()
peak=0
for _ in $(seq "$runs"); do
  start=$(now)
  /usr/bin/time -f %M -o "$data/rss" "$cli" conflicts --game "$data" > "$data/out" || true
  end=$(now)
  times+=("$(echo "$end - $start" | bc)")
  rss=$(tail -1 "$data/rss")  # after "Command exited with non-zero status 1": conflicts found some
  [ "$rss" -gt "$peak" ] && peak=$rss
  [ "$(tail -1 "$data/out")" = "$expected" ] || { echo "conflicts said: $(tail -1 "$data/out")" >&2; exit 1; }
done
median_s=$(printf '%s\n' "${times[@]}" | median)
echo "| conflicts, $archives archives, $((archives * per)) entries | ${median_s} s | $((peak / 1024)) MiB |"
