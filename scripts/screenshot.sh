#!/usr/bin/env bash
# Takes the picture of the main window with an archive open that the README shows
# (docs/screenshot.png): builds the program and the driver, starts a private Wine session
# (its own Xvfb display and prefix inside the build tree), lets the driver open an archive and
# capture the window, and stops the session again. It is always the shipped 32-bit program:
# where this kernel cannot run 32-bit code, the picture is taken in the emulated machine of
# scripts/test-win32-emulated.sh.
#
#   scripts/screenshot.sh [OUTPUT.png|OUTPUT.bmp]   (TARNQUIL_BUILD_DIR picks another build
#                                                    folder; TARNQUIL_SCREENSHOT_NO_BUILD=1
#                                                    takes it from the tree as it is)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/docs/screenshot.png}")

loader=/usr/lib/wine/wine
build=${TARNQUIL_BUILD_DIR:-$root/build/win32}
if [ -z "${TARNQUIL_SCREENSHOT_NO_BUILD:-}" ]; then
  TARNQUIL_BUILD_DIR=$build "$root/scripts/build.sh" win32 >/dev/null
  cmake --build "$build" --target Tarnquil e2e_screenshot_pose WineKeepAlive >/dev/null
fi
if ! "$root/scripts/wine-can-run-32bit.sh"; then
  TARNQUIL_BUILD_DIR=$build exec "$root/scripts/test-win32-emulated.sh" screenshot "$output"
fi

session=$build/screenshot-session
"$root/scripts/wine-session.sh" start "$session" "$loader" "$build/tests/support/WineKeepAlive.exe" >/dev/null
trap '"$root/scripts/wine-session.sh" stop "$session"' EXIT

picture=$session/window.bmp
rm -f "$picture"
WINEPREFIX=$session/prefix WINELOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  DISPLAY=":$(cat "$session/display")" \
  "$loader" "$build/tests/e2e/e2e_screenshot_pose.exe" "$build/ui/Tarnquil.exe" \
  'C:\Games\Harbour' "$picture" </dev/null 2>&1 9>&- | grep -v 'Read access denied' >&2 || true
[ -s "$picture" ] || { echo "no picture was taken" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
case $output in
  *.bmp) cp "$picture" "$output" ;;
  *) /usr/bin/convert "$picture" "$output" ;;
esac
echo "$output"
