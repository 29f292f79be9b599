#!/usr/bin/env bash
# Runs the win32 build's CTest suites on the real 32-bit Tarnquil.exe inside an emulated
# machine, for hosts whose processor mode cannot execute 32-bit code (so 32-bit Wine cannot
# start there). The guest is Debian bookworm amd64 with i386 as a second architecture, built
# from Debian's packages with mmdebstrap and cached under a key of its package list and its
# recipe; qemu-system-x86_64 boots it without network (TCG, no KVM needed).
#
# The checkout's source root (with dist/ when present), its win32 build tree and ../shared go
# in on a second disk at the same absolute paths as here, so the paths CMake wrote into the
# build tree hold. The guest runs the selected suites, writes their log and status to that
# disk and powers off; the results are read back with debugfs. Ends with the suites' status.
#
#   scripts/test-win32-emulated.sh [ci|rest|all]    suites to run (default ci, see below)
#   scripts/test-win32-emulated.sh only REGEX       the tests whose names match REGEX
#   scripts/test-win32-emulated.sh screenshot OUT.png
#   scripts/test-win32-emulated.sh image             only builds (or finds) the guest image
#
# Environment: TARNQUIL_BUILD_DIR (default build/win32), TARNQUIL_WAIT_SCALE (default 8:
# every test wait is that many times longer in the guest), TARNQUIL_EMULATED_LIMIT (seconds
# before a guest that has not powered off counts as hung), XDG_CACHE_HOME.
# Exit status: 0 passed, 1 tests failed, 2 usage, 3 missing host package, 4 image build
# failed, 5 guest hung, 6 guest ended without a result.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Which win32 tests run where (CTest regular expressions over test names). CI runs the unit,
# engine, Win32-layer, window, end-to-end and editor suites and every test of a release package;
# "rest" is everything else (the hostile corpora and the repeated-open cycles, the command-line
# suites).
ci_tests='^(tarnquil_unit_tests|tarnquil_engine_tests|tarnquil_win32_tests|tarnquil_window_tests|e2e_.*|editor_(browse|edit|safety|extract|search|open_entry|drag_out|files_tests|preview)|release_.*)$'

# What the suites call besides Wine: ctest, and for the release tests bsdtar (unpacks the zip)
# and python3 (reads the programs' PE headers).
guest_packages=(
  linux-image-amd64 initramfs-tools kmod procps mount
  wine wine64 wine32:i386 xvfb xauth x11-utils
  cmake libarchive-tools python3
)
guest_suite=bookworm

mode=${1:-ci}
case $mode in
  ci) ctest_select=(-R "$ci_tests"); limit_default=1800 ;;
  rest) ctest_select=(-E "$ci_tests"); limit_default=5400 ;;
  all) ctest_select=(); limit_default=7200 ;;
  only)
    [ $# -eq 2 ] || { echo "usage: $0 only REGEX" >&2; exit 2; }
    ctest_select=(-R "$2"); limit_default=7200 ;;
  screenshot)
    [ $# -eq 2 ] || { echo "usage: $0 screenshot OUT.png" >&2; exit 2; }
    shot=$(realpath -m "$2"); limit_default=1200 ;;
  image) limit_default=0 ;;
  *) echo "usage: $0 [ci|rest|all] | only REGEX | screenshot OUT.png | image" >&2; exit 2 ;;
esac
limit=${TARNQUIL_EMULATED_LIMIT:-$limit_default}
scale=${TARNQUIL_WAIT_SCALE:-8}
build=$(realpath -m "${TARNQUIL_BUILD_DIR:-$root/build/win32}")
shared=$(realpath -m "$root/../shared")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarnquil/emulated-win32

fail() {
  local status=$1
  shift
  echo "emulated win32: $*" >&2
  exit "$status"
}

for tool in qemu-system-x86_64:qemu-system-x86 qemu-img:qemu-utils mmdebstrap:mmdebstrap \
            mke2fs:e2fsprogs debugfs:e2fsprogs e2fsck:e2fsprogs; do
  command -v "${tool%%:*}" >/dev/null ||
    fail 3 "missing host package ${tool#*:} (no ${tool%%:*}); scripts/install-deps.sh installs it"
done
[ "$(id -u)" -eq 0 ] || fail 3 "the guest image is built with mmdebstrap --mode=root: run as root"
[ "$mode" = image ] || { [ -f "$build/CTestTestfile.cmake" ] && [ -f "$build/ui/Tarnquil.exe" ]; } ||
  fail 2 "no win32 build in $build: run scripts/build.sh win32 first"

# The guest's PID 1: mounts what Wine and the tests need, runs /hand-in/job.sh from the
# second disk, and powers off (panic=1 and -no-reboot end qemu should it return early).
write_guest_init() {
  cat >"$1" <<'EOF'
#!/bin/sh
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev 2>/dev/null
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -o remount,rw /
echo "tarnquil-guest: init reached at $(cut -d' ' -f1 /proc/uptime) s of uptime"
mkdir -p /hand-in
if mount -t ext4 /dev/vdb /hand-in; then
  sh /hand-in/job.sh
  umount /hand-in/results 2>/dev/null
  sync
  umount -l /hand-in 2>/dev/null
else
  echo "tarnquil-guest: the hand-in disk did not mount"
fi
sync
echo o >/proc/sysrq-trigger
sleep 60
EOF
  chmod 755 "$1"
}

# Builds the cached guest: a raw ext4 root image (sparse), its kernel and initrd.
build_image() {
  local into=$1 rootfs=$1/rootfs sources=/etc/apt/sources.list.d/debian.sources
  local include
  include=$(IFS=,; echo "${guest_packages[*]}")
  [ -f "$sources" ] || sources=http://deb.debian.org/debian
  mkdir -p "$rootfs"
  mmdebstrap --variant=essential --mode=root --architectures=amd64,i386 \
    --include="$include" --customize-hook='rm -f "$1"/etc/resolv.conf' \
    "$guest_suite" "$rootfs" "$sources"
  [ -x "$rootfs/usr/lib/wine/wine" ] && [ -x "$rootfs/usr/bin/ctest" ] ||
    { echo "the guest lacks 32-bit Wine or ctest" >&2; return 1; }
  cp "$rootfs"/boot/vmlinuz-* "$into/vmlinuz"
  cp "$rootfs"/boot/initrd.img-* "$into/initrd.img"
  write_guest_init "$rootfs/sbin/tarnquil-init"
  mke2fs -q -t ext4 -L tarnquil-guest -d "$rootfs" "$into/root.img" 8G
  rm -rf "$rootfs"
}

# The key covers the package list, the suite and the code that makes the image, so editing
# the suite selection or the run below reuses the image.
key=$( { printf '%s\n' "$guest_suite" "${guest_packages[@]}"; declare -f write_guest_init build_image; } |
       sha256sum | cut -c1-16)
image=$cache/$key
if [ ! -f "$image/ready" ]; then
  echo "== emulated win32: building the guest image $key (Debian $guest_suite, about 5 minutes)"
  started=$SECONDS
  rm -rf "$image.new"
  mkdir -p "$image.new"
  if ! build_image "$image.new" >"$cache/image-build.log" 2>&1; then
    tail -n 30 "$cache/image-build.log" >&2
    rm -rf "$image.new"
    fail 4 "the guest image build failed (log: $cache/image-build.log)"
  fi
  touch "$image.new/ready"
  rm -rf "$image"
  mv "$image.new" "$image"
  echo "== emulated win32: guest image built in $((SECONDS - started)) s"
else
  echo "== emulated win32: reusing the guest image $image"
fi
[ "$mode" != image ] || exit 0

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tarnquil-emulated.XXXXXX")
qemu_pid=
cleanup() {
  if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then kill "$qemu_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The hand-in disk: the trees at their own paths below it, the job and a results folder.
started=$SECONDS
hand=$work/hand-in
binds=()
mkdir -p "$hand/results" "$hand$root"
tar -C "$root" --exclude=./build -cf - . | tar -C "$hand$root" -xf -
binds+=("$root")
mkdir -p "$hand$build"
tar -C "$build" --exclude=./wine-session --exclude=./screenshot-session -cf - . |
  tar -C "$hand$build" -xf -
case $build/ in "$root"/*) ;; *) binds+=("$build") ;; esac
if [ -d "$shared" ]; then
  mkdir -p "$hand$shared"
  cp -a "$shared/." "$hand$shared/"
  binds+=("$shared")
fi

{
  echo 'cd /'
  for path in "${binds[@]}"; do
    printf 'mkdir -p %q && mount --bind %q %q\n' "$path" "/hand-in$path" "$path"
  done
  printf 'export TARNQUIL_WAIT_SCALE=%q\n' "$scale"
  printf 'session_script=%q session=%q keepalive=%q\n' "$root/scripts/wine-session.sh" \
    "$build/wine-session" "$build/tests/support/WineKeepAlive.exe"
  if [ "$mode" = screenshot ]; then
    echo 'make_prefix='
    printf 'job() { TARNQUIL_BUILD_DIR=%q TARNQUIL_SCREENSHOT_NO_BUILD=1 TARNQUIL_SCREENSHOT_OF=%q %q /hand-in/results/window.bmp; }\n' \
      "$build" "${TARNQUIL_SCREENSHOT_OF:-tarnquil}" "$root/scripts/screenshot.sh"
  else
    echo 'make_prefix=yes'
    printf 'job() { ctest --test-dir %q --output-on-failure --no-tests=error --parallel 2' "$build"
    printf ' %q' "${ctest_select[@]}"
    echo '; }'
  fi
  cat <<'EOF'
results=/hand-in/results
since() { echo "tarnquil-guest: $1 after $(( $(cut -d. -f1 /proc/uptime) - started )) s"; }
started=$(cut -d. -f1 /proc/uptime)
# A new 32-bit prefix takes minutes here, longer than the session fixture's CTest timeout:
# the tree's own session (the wine-session folder CMake names) makes it first, untimed.
if [ -n "$make_prefix" ]; then
  if bash -x "$session_script" start "$session" /usr/lib/wine/wine "$keepalive" \
       >"$results/prefix.log" 2>&1 </dev/null &&
     "$session_script" stop "$session" >>"$results/prefix.log" 2>&1 </dev/null; then
    since "Wine prefix made"
  else
    since "Wine prefix NOT made"
    tail -n 40 "$results/prefix.log"
    echo prefix >"$results/status"
    exit 0
  fi
fi
started=$(cut -d. -f1 /proc/uptime)
( job; echo $? >"$results/status" ) </dev/null 2>&1 | tee "$results/log"
since "job ended"
EOF
} >"$hand/job.sh"

truncate -s 16G "$work/hand-in.img"
mke2fs -q -t ext4 -L tarnquil-hand-in -d "$hand" "$work/hand-in.img"
rm -rf "$hand"
qemu-img create -q -f qcow2 -b "$image/root.img" -F raw "$work/root.qcow2"
echo "== emulated win32: hand-in disk ready in $((SECONDS - started)) s; booting (limit $limit s, waits x$scale)"

: >"$work/serial.log"
started=$SECONDS
qemu-system-x86_64 -accel tcg,thread=multi -cpu max,smap=off -smp 2 -m 4G \
  -nographic -no-reboot -serial "file:$work/serial.log" -monitor none \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "console=ttyS0 root=/dev/vda rw rootfstype=ext4 init=/sbin/tarnquil-init panic=1 quiet loglevel=3" \
  -drive "file=$work/root.qcow2,format=qcow2,if=virtio,cache=unsafe" \
  -drive "file=$work/hand-in.img,format=raw,if=virtio,cache=unsafe" \
  -nic none </dev/null >"$work/qemu.log" 2>&1 &
qemu_pid=$!
tail -n +1 -f --pid="$qemu_pid" "$work/serial.log" &
hung=
while kill -0 "$qemu_pid" 2>/dev/null; do
  if [ $((SECONDS - started)) -ge "$limit" ]; then
    hung=yes
    kill "$qemu_pid" 2>/dev/null || true
    break
  fi
  sleep 2
done
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=
sleep 1
mkdir -p "$build/emulated"
cp "$work/serial.log" "$build/emulated/serial.log"
echo "== emulated win32: guest ran $((SECONDS - started)) s (serial log: $build/emulated/serial.log)"
if [ -n "$hung" ]; then
  fail 5 "the guest hung: no power-off within $limit s; qemu stopped by its pid"
fi

e2fsck -fy "$work/hand-in.img" >/dev/null 2>&1 || true
read_back() { debugfs -R "dump /results/$1 $2" "$work/hand-in.img" >/dev/null 2>&1 && [ -s "$2" ]; }
if ! read_back status "$work/status"; then
  tail -n 20 "$work/qemu.log" >&2
  fail 6 "the guest ended without writing a result (see the serial log)"
fi
read_back log "$build/emulated/log" || true
read_back prefix.log "$build/emulated/prefix.log" || true
status=$(tr -dc 0-9a-z <"$work/status")
[ "$status" != prefix ] ||
  fail 1 "the guest could not make its 32-bit Wine prefix (log: $build/emulated/prefix.log)"

if [ "$mode" = screenshot ]; then
  [ "$status" = 0 ] && read_back window.bmp "$work/window.bmp" ||
    fail 1 "no picture was taken in the guest (status $status)"
  mkdir -p "$(dirname "$shot")"
  /usr/bin/convert "$work/window.bmp" "$shot"
  echo "$shot"
  exit 0
fi
[ "$status" = 0 ] || fail 1 "win32 suites failed in the guest (ctest status $status)"
echo "== emulated win32: all selected win32 suites passed"
