#!/usr/bin/env bash
# Mounting: tarnquil-cli mount against archivemount (a tar of the same files) and fuse-zip (a
# zip of them, stored uncompressed), in the same run.
#
#   bench/cli/mount.sh [RUNS]        (default 3 runs per contestant and measure; at least 1)
#
# Two archives from the window benchmark's generator: 100,000 small entries and 320 large ones
# (about 1 GiB); the tar (GNU tar) and the zip (zip -0) are made from the generator's trees of
# the same files. Each measure starts from a fresh mount, with the archive read once just
# before (warm page cache), and the contestants take turns in rotating order:
#   - mount to stat: from starting the mount command to the first successful stat of the last
#     entry of the small archive;
#   - find: find MOUNTPOINT -type f | wc -l on the small archive (the count is checked);
#   - cat small: find MOUNTPOINT -type f -exec cat {} + on the small archive;
#   - cat large: the same on the large archive, beside cat of the archive file itself (the
#     limit: the same bytes with no file system in between), then once more in the same
#     mount (what each file system lets the kernel keep);
#   - both cats also over the generator's trees: the same files as plain files on this disk.
# A measure that has not finished after TARNQUIL_MOUNT_BENCH_LIMIT seconds (default 120) is
# stopped and shown as "> LIMIT". After the runs our mount must show the generator's trees
# byte for byte (diff -r). Prints a markdown table (median seconds, MiB/s for the large
# entries) and writes it to bench/cli/mount-results.md. Asserts no times.
#
# TARNQUIL_CLI: the program (default: build/native/cli/tarnquil-cli).
# TARNQUIL_MAKE_ARCHIVES: the archive generator (default:
#   build/bench-native/bench/tarnquil_make_bench_archives).
# TARNQUIL_BENCH_ARCHIVES: where the generator keeps its archives and trees (default
#   /tmp/tarnquil-bench/window, shared with the window benchmark; kept).
# TARNQUIL_BENCH_DATA: scratch folder for the tar, the zip and the mount point (default
#   /tmp/tarnquil-bench/mount), removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/bench/cli/common.sh"
bench_setup "${1:-}" 3 1 mount
limit=${TARNQUIL_MOUNT_BENCH_LIMIT:-120}
for program in archivemount fuse-zip fusermount3 tar zip bc python3; do
  command -v "$program" >/dev/null || { echo "$program is needed (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -r /dev/fuse ] || { echo "FUSE is not available here (/dev/fuse)" >&2; exit 2; }

"$generator" "$archives" >&2
mnt=$data/mnt
unmount() {
  if mountpoint -q "$mnt"; then
    fusermount3 -u "$mnt" 2>/dev/null || fusermount3 -uz "$mnt"
  fi
  # The daemons end once unmounted; wait so that the next one starts on an idle machine.
  while pgrep -f -- " $mnt\$" >/dev/null; do sleep 0.05; done
}
rm -rf "$data"
mkdir -p "$mnt"
trap 'unmount; rm -rf "$data"' EXIT

small=small-100000
large=large
for set in "$small" "$large"; do
  (cd "$archives/$set.tree" && tar -cf "$data/$set.tar" . && zip -0 -r -q "$data/$set.zip" .)
done
last=$("$cli" list --json "$archives/$small.hog" | python3 -c '
import json, sys
print(json.load(sys.stdin)["entries"][-1]["name"].replace("\\", "/"))')
[ -f "$archives/$small.tree/$last" ] || { echo "the last entry, $last, is not in the tree" >&2; exit 1; }
files=$(find "$archives/$small.tree" -type f | wc -l)
large_bytes=$(du -sb --apparent-size "$archives/$large.tree" | cut -f1)

# The archive a contestant mounts for a set, and its mount command.
archive_of() {
  case $1 in
    tarnquil) echo "$archives/$2.hog" ;;
    archivemount) echo "$data/$2.tar" ;;
    fuse-zip) echo "$data/$2.zip" ;;
  esac
}
mount_with() {
  case $1 in
    tarnquil) "$cli" mount "$2" "$mnt" ;;
    archivemount) archivemount -o ro,readonly "$2" "$mnt" ;;
    fuse-zip) fuse-zip -r "$2" "$mnt" ;;
  esac
}
wait_for_stat() {
  until stat -- "$mnt/$last" >/dev/null 2>&1; do :; done
}

# Runs "$@" within the limit; prints its seconds, or "limit" when it had to be stopped.
timed() {
  local start end
  start=$(now)
  if timeout --kill-after=10 "$limit" "$@"; then
    end=$(now)
    echo "$end - $start" | bc -l
  else
    echo limit
  fi
}

tools=(tarnquil archivemount fuse-zip)
measures=(stat find cat-small cat-large)
declare -A seconds
for ((run = 0; run < runs; run++)); do
  for measure in "${measures[@]}"; do
    for ((k = 0; k < ${#tools[@]}; k++)); do
      tool=${tools[$(((run + k) % ${#tools[@]}))]}
      set=$small
      [ "$measure" = cat-large ] && set=$large
      archive=$(archive_of "$tool" "$set")
      cat "$archive" >/dev/null
      sync
      case $measure in
        stat)
          export -f mount_with wait_for_stat
          export cli mnt last
          result=$(timed bash -c 'mount_with "$0" "$1" && wait_for_stat' "$tool" "$archive") ;;
        find)
          mount_with "$tool" "$archive"
          result=$(timed sh -c 'find "$1" -type f | wc -l >"$2"' sh "$mnt" "$data/count")
          if [ "$result" != limit ] && [ "$(cat "$data/count")" -ne "$files" ]; then
            echo "$tool shows $(cat "$data/count") files, not $files" >&2
            exit 1
          fi ;;
        cat-small)
          mount_with "$tool" "$archive"
          result=$(timed sh -c 'find "$1" -type f -exec cat {} + >/dev/null' sh "$mnt") ;;
        cat-large)
          mount_with "$tool" "$archive"
          result=$(timed sh -c 'find "$1" -type f -exec cat {} + >/dev/null' sh "$mnt")
          # Once more in the same mount: what the file system lets the kernel keep.
          again=$(timed sh -c 'find "$1" -type f -exec cat {} + >/dev/null' sh "$mnt")
          seconds[cat-large-again,$tool]+="$again "
          echo "run $((run + 1)) cat-large again $tool: $again s" >&2 ;;
      esac
      unmount
      seconds[$measure,$tool]+="$result "
      echo "run $((run + 1)) $measure $tool: $result s" >&2
    done
  done
  cat "$archives/$large.hog" >/dev/null
  result=$(timed sh -c 'cat "$1" >/dev/null' sh "$archives/$large.hog")
  seconds[cat-large,cat]+="$result "
  echo "run $((run + 1)) cat-large cat of the archive: $result s" >&2
  # The same files as plain files on this disk, read the same way: what any file system
  # with a file per entry costs, before FUSE.
  for measure in cat-small cat-large; do
    tree=$archives/$small.tree
    [ "$measure" = cat-large ] && tree=$archives/$large.tree
    find "$tree" -type f -exec cat {} + >/dev/null
    result=$(timed sh -c 'find "$1" -type f -exec cat {} + >/dev/null' sh "$tree")
    seconds[$measure,disk]+="$result "
    echo "run $((run + 1)) $measure plain files on disk: $result s" >&2
  done
done

# Our mount shows the generator's trees, every byte.
for set in "$small" "$large"; do
  "$cli" mount "$archives/$set.hog" "$mnt"
  diff -r "$archives/$set.tree" "$mnt" >/dev/null || { echo "$set: the mount differs from the tree" >&2; exit 1; }
  unmount
done

# The median of a measure, "> LIMIT s" when any run hit the limit.
figure() {
  local values=${seconds[$1,$2]}
  if [[ $values == *limit* ]]; then
    echo "> $limit s"
  else
    printf '%.3f s' "$(echo "$values" | tr ' ' '\n' | grep . | median)"
  fi
}
throughput() {
  local values=${seconds[${2:-cat-large},$1]}
  if [[ $values == *limit* ]]; then
    echo "< $((large_bytes / 1048576 / limit)) MiB/s"
  else
    printf '%.0f MiB/s' "$(echo "$large_bytes / 1048576 / $(echo "$values" | tr ' ' '\n' | grep . | median)" | bc -l)"
  fi
}

table=$(
  echo "Read-only mounts, warm page cache, each measure on a fresh mount, median of $runs runs ($(nproc) cores, $(uname -r), $(df -T "$data" | awk 'NR==2 { print $2 }'); limit $limit s per measure)."
  echo
  echo "| measure | tarnquil-cli mount | archivemount (tar) | fuse-zip (zip, stored) | plain files on disk | cat of the archive |"
  echo "|---|---|---|---|---|---|"
  echo "| mount to first stat of the last entry, $files entries | $(figure stat tarnquil) | $(figure stat archivemount) | $(figure stat fuse-zip) | | |"
  echo "| find -type f \\| wc -l, $files entries | $(figure find tarnquil) | $(figure find archivemount) | $(figure find fuse-zip) | | |"
  echo "| cat of every file, $files entries | $(figure cat-small tarnquil) | $(figure cat-small archivemount) | $(figure cat-small fuse-zip) | $(figure cat-small disk) | |"
  echo "| cat of every file, 320 large entries ($((large_bytes / 1048576)) MiB) | $(figure cat-large tarnquil) | $(figure cat-large archivemount) | $(figure cat-large fuse-zip) | $(figure cat-large disk) | $(figure cat-large cat) |"
  echo "| the same as throughput | $(throughput tarnquil) | $(throughput archivemount) | $(throughput fuse-zip) | $(throughput disk) | $(throughput cat) |"
  echo "| the large entries again, in the same mount | $(throughput tarnquil cat-large-again) | $(throughput archivemount cat-large-again) | $(throughput fuse-zip cat-large-again) | | |"
)
echo "$table"
echo "$table" >"$root/bench/cli/mount-results.md"
