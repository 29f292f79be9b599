#!/usr/bin/env bash
# RefPack against zlib (deflate -6 and -9, inflate), natively, on a corpus made the same way
# on every run from files of this machine:
#
#   bench/compression/run.sh [RUNS]     (default 5 runs per file; the medians are shown)
#
#   prose       bash(1) from /usr/share/man, decompressed; else the largest page of man1;
#               else the texts in /usr/share/common-licenses, one after the other
#   man-pages   the pages of /usr/share/man/man1 in name order, decompressed, cut at 1 MiB
#               (left out when there are none)
#   repeats     the first 100 KiB of prose, then twice again with one byte in every 1 KiB
#               changed: repeats 100 and 200 KiB back, beyond deflate's 32 KiB window
#   executable  the first 4 MiB of /usr/bin/cmake (else of python3)
#   compressed  the first 4 MiB of those pages through gzip -9 (deflate output, about 1 MiB);
#               else prose through gzip -9
#
# Prints the table (bench/compression/CompressionBench.cpp) and writes it, with where each
# file came from, to bench/compression/results.md. Asserts no times.
#
# TARNQUIL_COMPRESSION_BENCH: the program (default build/bench-native/bench/
# tarnquil_compression_bench, built with -DTARNQUIL_BENCH=ON if missing).
# TARNQUIL_BENCH_DATA: scratch folder (default /tmp/tarnquil-bench/compression).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
data=${TARNQUIL_BENCH_DATA:-/tmp/tarnquil-bench/compression}
bench=${TARNQUIL_COMPRESSION_BENCH:-$root/build/bench-native/bench/tarnquil_compression_bench}
if [ ! -x "$bench" ]; then
  TARNQUIL_BUILD_DIR=$root/build/bench-native "$root/scripts/build.sh" native -DTARNQUIL_BENCH=ON >/dev/null
fi
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

rm -rf "$data"
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT

sources=$(python3 - "$data" <<'PY'
import glob, gzip, os, shutil, subprocess, sys
out = sys.argv[1]
MiB = 1 << 20
man1 = sorted(glob.glob("/usr/share/man/man1/*.gz"))
said = []

def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)

def page(path):
    try:
        return gzip.decompress(open(path, "rb").read())
    except OSError:
        return b""

if os.path.exists("/usr/share/man/man1/bash.1.gz"):
    prose, source = page("/usr/share/man/man1/bash.1.gz"), "bash(1)"
elif man1:
    largest = max(man1, key=os.path.getsize)
    prose, source = page(largest), os.path.basename(largest)[:-3] + " (the largest man1 page)"
else:
    licences = sorted(glob.glob("/usr/share/common-licenses/*"))
    prose = b"".join(open(p, "rb").read() for p in licences if os.path.isfile(p))
    source = "the texts of /usr/share/common-licenses"
if not prose:
    sys.exit("no prose on this machine: no man pages and no licence texts")
write("prose", prose)
said.append(f"prose: {source}, {len(prose):,} bytes")

pages = bytearray()
for p in man1:
    pages += page(p)
    if len(pages) >= 4 * MiB:
        break
if man1:
    write("man-pages", bytes(pages[:MiB]))
    said.append(f"man-pages: the pages of man1 in name order (of {len(man1):,}), decompressed, the first 1 MiB")

block = prose[:100 * 1024]
repeats = bytearray(block)
for shift in (0, 512):
    copy = bytearray(block)
    for i in range(shift, len(copy), 1024):
        copy[i] ^= 0x01
    repeats += copy
write("repeats", bytes(repeats))
said.append(f"repeats: {len(block):,} bytes of prose, then twice again with a byte in every 1 KiB changed")

exe = "/usr/bin/cmake" if os.path.exists("/usr/bin/cmake") else shutil.which("python3")
exe = os.path.realpath(exe)
write("executable", open(exe, "rb").read()[:4 * MiB])
said.append(f"executable: the first 4 MiB of {exe}")

def gzip9(data):
    return subprocess.run(["gzip", "-9n"], input=data, capture_output=True, check=True).stdout

if man1:
    packed = gzip9(bytes(pages[:4 * MiB]))
    said.append(f"compressed: the first 4 MiB of the man1 pages through gzip -9, {len(packed):,} bytes")
else:
    packed = gzip9(prose)
    said.append("compressed: prose through gzip -9")
write("compressed", packed)
print("\n".join(said))
PY
)

files=()
for name in prose man-pages repeats executable compressed; do
  [ -f "$data/$name" ] && files+=("$name=$data/$name")
done
table=$("$bench" "$runs" "${files[@]}")

results=$root/bench/compression/results.md
{
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC'), median of $runs runs per file, in one process ($(nproc) cores, $(uname -r), zlib $(python3 -c 'import zlib; print(zlib.ZLIB_RUNTIME_VERSION)'))."
  echo
  echo "$table"
  echo
  echo "$sources" | sed 's/^/- /'
} >"$results"
cat "$results"
