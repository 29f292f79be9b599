#!/usr/bin/env bash
# Takes the pictures of the programs that the README shows: the main window with an archive
# open (docs/screenshot.png), or with --editor the editor with an INI entry in its preview pane
# (docs/editor-screenshot.png). Builds the program and its driver, starts a private Wine
# session (its own Xvfb display and prefix inside the build tree), lets the driver open an
# archive and capture the window, and stops the session again. It is always the shipped 32-bit
# program: where this kernel cannot run 32-bit code, the picture is taken in the emulated
# machine of scripts/test-win32-emulated.sh.
#
#   scripts/screenshot.sh [--editor] [OUTPUT.png|OUTPUT.bmp]
#                                      (TARNQUIL_BUILD_DIR picks another build folder;
#                                       TARNQUIL_SCREENSHOT_NO_BUILD=1 takes it from the tree
#                                       as it is)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --editor ]; then
  export TARNQUIL_SCREENSHOT_OF=editor
  shift
fi
case ${TARNQUIL_SCREENSHOT_OF:=tarnquil} in
  editor) program=editor/TarnquilEditor.exe pose=tests/editor/editor_screenshot_pose.exe
          targets=(TarnquilEditor editor_screenshot_pose) picture=editor-screenshot.png ;;
  *) program=ui/Tarnquil.exe pose=tests/e2e/e2e_screenshot_pose.exe
     targets=(Tarnquil e2e_screenshot_pose) picture=screenshot.png ;;
esac
output=$(realpath -m "${1:-$root/docs/$picture}")

loader=/usr/lib/wine/wine
build=${TARNQUIL_BUILD_DIR:-$root/build/win32}
if [ -z "${TARNQUIL_SCREENSHOT_NO_BUILD:-}" ]; then
  TARNQUIL_BUILD_DIR=$build "$root/scripts/build.sh" win32 >/dev/null
  cmake --build "$build" --target "${targets[@]}" WineKeepAlive >/dev/null
fi
if ! "$root/scripts/wine-can-run-32bit.sh"; then
  TARNQUIL_BUILD_DIR=$build exec "$root/scripts/test-win32-emulated.sh" screenshot "$output"
fi

session=$build/screenshot-session
"$root/scripts/wine-session.sh" start "$session" "$loader" "$build/tests/support/WineKeepAlive.exe" >/dev/null
trap '"$root/scripts/wine-session.sh" stop "$session"' EXIT

window=$session/window.bmp
rm -f "$window"
WINEPREFIX=$session/prefix WINELOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  DISPLAY=":$(cat "$session/display")" \
  "$loader" "$build/$pose" "$build/$program" \
  'C:\Games\Harbour' "$window" </dev/null 2>&1 9>&- | grep -v 'Read access denied' >&2 || true
[ -s "$window" ] || { echo "no picture was taken" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
case $output in
  *.bmp) cp "$window" "$output" ;;
  *) /usr/bin/convert "$window" "$output" ;;
esac
echo "$output"
