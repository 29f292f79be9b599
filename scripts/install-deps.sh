#!/usr/bin/env bash
# Installs, from Debian's packages only, what this machine lacks. Safe to run again: it does
# nothing when everything is there.
#   install-deps.sh          whatever the builds, the tests, the packages and the benchmarks
#                            need (scripts/test.sh, scripts/bench.sh)
#   install-deps.sh --run    only what building and starting the windows needs (scripts/run.sh):
#                            the mingw-w64 cross compilers, CMake, Ninja, Python (the icons)
#                            and Wine, 32-bit and 64-bit
set -euo pipefail

# scripts/run.sh builds a release flavour (no test suites, so no GoogleTest) of one program and
# starts it on the user's own display (no Xvfb).
run_packages=(
  cmake ninja-build python3
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine
)

all_packages=(
  cmake ninja-build g++ make pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  clang libclang-rt-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine
  xvfb xauth x11-apps imagemagick
  libarchive-tools gnuplot-nox
  dpkg-dev lintian man-db
  qemu-system-x86 qemu-utils mmdebstrap e2fsprogs
  time
  libfuse3-dev fuse3 archivemount fuse-zip zip
)

case ${1:-} in
  "") packages=("${all_packages[@]}") ;;
  --run) packages=("${run_packages[@]}") ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
