#!/usr/bin/env bash
# Configures and builds one flavour of the tree into build/FLAVOUR:
#   native  Linux g++: the portable code and its unit tests
#   win32   i686 mingw-w64: the shipped 32-bit Tarnquil.exe and TarnquilEditor.exe, their Win32 tests
#   win64   x86_64 mingw-w64: the same sources, for Wine on kernels without 32-bit support
#   asan    Linux g++ with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz    Linux clang: libFuzzer targets with both sanitizers
#   release-native, release-win32
#           the packaged programs only (tarnquil-cli; Tarnquil.exe, TarnquilEditor.exe and
#           tarnquil-cli.exe),
#           optimised and reproducible, debug information split off into PROGRAM.debug
#   release-win64
#           the same for x86_64: only for checking the release tests on machines that cannot
#           run 32-bit programs (scripts/package.sh --check-win64); never shipped
# TARNQUIL_BUILD_DIR overrides the build folder; TARNQUIL_BUILD_TARGET (names separated by
# spaces) builds those targets only, and what they need, instead of everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$1
shift || true
build=${TARNQUIL_BUILD_DIR:-$root/build/$flavour}

args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
case $flavour in
  native) ;;
  asan) args+=(-DTARNQUIL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  fuzz) args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTARNQUIL_FUZZ=ON
              -DTARNQUIL_SANITIZE=ON) ;;
  win32) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake") ;;
  win64) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
  release-native) args+=(-DTARNQUIL_RELEASE=ON) ;;
  release-win32) args+=(-DTARNQUIL_RELEASE=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake") ;;
  release-win64) args+=(-DTARNQUIL_RELEASE=ON -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$build" "${args[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" ${TARNQUIL_BUILD_TARGET:+--target $TARNQUIL_BUILD_TARGET}
