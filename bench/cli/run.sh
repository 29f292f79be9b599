#!/usr/bin/env bash
# Extraction speed of tarnquil-cli against GNU tar and bsdtar, natively, on the same files.
#
#   bench/cli/run.sh [RUNS]        (default 5 runs per contestant; at least 3)
#
# Two sets: 10,000 small files in a folder tree (game-like names, '\' in the archive), and
# about 1 GiB of large files (a few hundred of a few MiB). Each set is packed once with
# tarnquil-cli create and once with tar cf (uncompressed). Then, run by run, the three
# extractors take turns in a rotating order, each into a fresh folder on the same disk, with
# the page cache in the same state for each: the archive read once just before (warm), and
# the previous output flushed (sync) and deleted before the clock starts. Every output is
# compared with the source tree. Prints a markdown table (median seconds, ratio to GNU tar)
# and writes it to bench/cli/results.md. Asserts no times.
#
# TARNQUIL_CLI: the program (default: build/native/cli/tarnquil-cli, built if missing).
# TARNQUIL_BENCH_DATA: scratch folder (default /work/bench-data/cli), removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-5}
if [ "$runs" -lt 3 ]; then
  echo "at least 3 runs" >&2
  exit 2
fi
data=${TARNQUIL_BENCH_DATA:-/work/bench-data/cli}
cli=${TARNQUIL_CLI:-$root/build/native/cli/tarnquil-cli}
if [ ! -x "$cli" ]; then
  "$root/scripts/build.sh" native >/dev/null
fi
for tool in tar bsdtar python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done

rm -rf "$data"
mkdir -p "$data"
trap 'rm -rf "$data"' EXIT

echo "== generating files in $data" >&2
python3 - "$data" <<'PY'
import os, random, sys
base = sys.argv[1]
rng = random.Random(20261216)

def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(rng.randbytes(size))

# 10,000 small files: 20 kinds of asset, 10 levels each, 50 files a folder, 100 B to 24 KiB.
kinds = ["textures", "sounds", "models", "scripts", "maps", "fonts", "shaders", "music",
         "sprites", "ui", "anims", "effects", "voices", "strings", "tiles", "skins", "decals",
         "particles", "lightmaps", "cutscenes"]
exts = {"textures": "tga", "sounds": "wav", "models": "mdl", "scripts": "lua", "maps": "map"}
for kind in kinds:
    for level in range(10):
        for n in range(50):
            ext = exts.get(kind, "dat")
            write(f"{base}/small/{kind}/level{level:02d}/{kind[:-1]}_{n:04d}.{ext}",
                  rng.randint(100, 24 * 1024))

# About 1 GiB of large files: 300 of 2 to 4.8 MiB.
for n in range(300):
    write(f"{base}/large/data/chunk{n // 50}/stream_{n:03d}.bin",
          rng.randint(2 * 1024 * 1024, 4800 * 1024))
PY

for set in small large; do
  "$cli" create "$data/$set.hog" "$data/$set"
  tar cf "$data/$set.tar" -C "$data/$set" .
done

now() { date +%s.%N; }

# One timed extraction into a fresh folder; the archive is read once before, as warm-up.
extract_once() {
  local tool=$1 set=$2 out=$3
  rm -rf "$out"
  sync
  mkdir -p "$out"
  case $tool in
    tarnquil-cli) cat "$data/$set.hog" >/dev/null ;;
    *) cat "$data/$set.tar" >/dev/null ;;
  esac
  local start end
  start=$(now)
  case $tool in
    tarnquil-cli) "$cli" extract "$data/$set.hog" -C "$out" ;;
    gnu-tar) tar xf "$data/$set.tar" -C "$out" ;;
    bsdtar) bsdtar xf "$data/$set.tar" -C "$out" ;;
  esac
  end=$(now)
  echo "$end - $start" | bc -l
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

tools=(tarnquil-cli gnu-tar bsdtar)
declare -A times
for set in small large; do
  for ((run = 0; run < runs; run++)); do
    # Rotate who goes first, so no contestant always follows the same one.
    for ((k = 0; k < ${#tools[@]}; k++)); do
      tool=${tools[$(((run + k) % ${#tools[@]}))]}
      out="$data/out-$set-$tool"
      t=$(extract_once "$tool" "$set" "$out")
      times[$set,$tool]+="$t "
      echo "$set run $((run + 1)) $tool: $t s" >&2
      if [ "$run" -eq 0 ]; then
        diff -r "$data/$set" "$out" >/dev/null || { echo "$tool: $set output differs from the source" >&2; exit 1; }
      fi
    done
  done
  rm -rf "$data"/out-"$set"-*
done

files_small=$(find "$data/small" -type f | wc -l)
files_large=$(find "$data/large" -type f | wc -l)
mib_small=$(du -sm --apparent-size "$data/small" | cut -f1)
mib_large=$(du -sm --apparent-size "$data/large" | cut -f1)

table=$(
  echo "Extraction, warm page cache, median of $runs runs ($(nproc) cores, $(uname -r), $(df -T "$data" | awk 'NR==2 { print $2 }'))."
  echo
  echo "| set | tarnquil-cli extract | GNU tar xf | bsdtar xf | tarnquil-cli / GNU tar | bsdtar / GNU tar |"
  echo "|---|---|---|---|---|---|"
  for set in small large; do
    declare -A m
    for tool in "${tools[@]}"; do
      m[$tool]=$(echo "${times[$set,$tool]}" | tr ' ' '\n' | grep . | median)
    done
    if [ "$set" = small ]; then label="$files_small small files, $mib_small MiB"; else label="$files_large large files, $mib_large MiB"; fi
    printf "| %s | %.3f s | %.3f s | %.3f s | %.2f | %.2f |\n" "$label" "${m[tarnquil-cli]}" "${m[gnu-tar]}" "${m[bsdtar]}" \
      "$(echo "${m[tarnquil-cli]} / ${m[gnu-tar]}" | bc -l)" "$(echo "${m[bsdtar]} / ${m[gnu-tar]}" | bc -l)"
  done
)
echo "$table"
echo "$table" > "$root/bench/cli/results.md"
