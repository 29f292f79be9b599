#!/usr/bin/env bash
# Builds the editor (TarnquilEditor.exe) and nothing else, and starts it under Wine on this
# display. Arguments go to the program (an archive to open, say).
#   scripts/run.sh [ARCHIVE]                the editor
#   scripts/run.sh --extractor              the extractor window, Tarnquil.exe, instead
# First it checks that there is a display to show the window on; then it installs what is
# missing of what building and starting the window needs (scripts/install-deps.sh --run: the
# cross compilers, CMake, Ninja and Wine; not the test tools) and builds the program as it
# is shipped (the release flavour, no test suites).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

target=TarnquilEditor program=editor/TarnquilEditor.exe
if [ "${1:-}" = --extractor ]; then
  target=Tarnquil program=ui/Tarnquil.exe
  shift
fi

# Exits 0 when an X server answers on DISPLAY (Wine draws its windows through X11; a Wayland
# session offers one through Xwayland). Without xdpyinfo, an X server's socket must be there.
x_display_answers() {
  local display=$1 number
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo -display "$display" >/dev/null 2>&1
    return
  fi
  number=${display#*:}
  number=${number%%.*}
  case $display in
    :*|unix:*) [ -S "/tmp/.X11-unix/X$number" ] ;;
    *:*) (exec 3<>"/dev/tcp/${display%%:*}/$((6000 + number))") 2>/dev/null ;;
    *) return 1 ;;
  esac
}

no_display() {
  echo "scripts/run.sh: $1; run it in a desktop session, or under a virtual one: xvfb-run -a scripts/run.sh" >&2
  exit 1
}
if [ -z "${DISPLAY:-}" ]; then
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    no_display "no X display (WAYLAND_DISPLAY is set, DISPLAY is not: Wine needs X, as Xwayland gives)"
  fi
  no_display "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
fi
x_display_answers "$DISPLAY" || no_display "no X server answers on DISPLAY=$DISPLAY"

"$root/scripts/install-deps.sh" --run
flavour=release-win32
loader=/usr/lib/wine/wine
if ! "$root/scripts/wine-can-run-32bit.sh"; then
  echo "This machine's kernel cannot run 32-bit programs, so 32-bit Wine cannot start." >&2
  echo "Starting the 64-bit build of the same sources instead." >&2
  flavour=release-win64
  loader=/usr/lib/wine/wine64
fi
# Only the program that starts: the test suites are built by scripts/test.sh.
TARNQUIL_BUILD_TARGET=$target "$root/scripts/build.sh" "$flavour"

# A prefix of the build tree's own, unless the user names one: ~/.wine is left alone.
export WINEPREFIX=${WINEPREFIX:-$root/build/$flavour/run-prefix}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" WINELOADER=$loader
exec "$loader" "$root/build/$flavour/$program" "$@"
