#!/usr/bin/env bash
# Installs what is missing, builds every flavour and runs every suite headless. Win32 suites
# run in a Wine prefix and on an Xvfb display of their own inside each build tree. Where this
# kernel cannot run 32-bit code, the win32 suites run in an emulated machine
# (scripts/test-win32-emulated.sh, its CI selection) and the win64 ones natively here.
# Ends non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

failed=()
run_suite() {
  local flavour=$1
  echo "== $flavour: build"
  "$root/scripts/build.sh" "$flavour"
  echo "== $flavour: tests"
  if ! ctest --test-dir "$root/build/$flavour" --output-on-failure --parallel "$jobs"; then
    failed+=("$flavour")
  fi
}

# Packaging, before any suite is configured: the packages in dist/ give the native and the
# win32 trees their release_* tests, and a clone built later in another folder must make the
# same bytes.
echo "== packages: build, then check that a second clone gives the same bytes"
if ! { "$root/scripts/package.sh" && "$root/scripts/check-reproducible.sh" "$root/dist"; }; then
  failed+=(packages)
fi

run_suite native
run_suite asan
run_suite fuzz

if "$root/scripts/wine-can-run-32bit.sh"; then
  run_suite win32
else
  echo "== win32: build, then tests in an emulated machine (this kernel cannot run 32-bit programs)"
  "$root/scripts/build.sh" win32
  if ! "$root/scripts/test-win32-emulated.sh" ci; then
    failed+=(win32-emulated)
  fi
fi
run_suite win64

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
