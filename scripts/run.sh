#!/usr/bin/env bash
# Installs what is missing, builds the editor (TarnquilEditor.exe) and nothing else, and starts
# it under Wine on this display. Arguments go to the program (an archive to open, say).
#   scripts/run.sh [ARCHIVE]                the editor
#   scripts/run.sh --extractor              the extractor window, Tarnquil.exe, instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

target=TarnquilEditor program=editor/TarnquilEditor.exe
if [ "${1:-}" = --extractor ]; then
  target=Tarnquil program=ui/Tarnquil.exe
  shift
fi

"$root/scripts/install-deps.sh"
flavour=win32
loader=/usr/lib/wine/wine
if ! "$root/scripts/wine-can-run-32bit.sh"; then
  echo "This machine's kernel cannot run 32-bit programs, so 32-bit Wine cannot start." >&2
  echo "Starting the 64-bit build of the same sources instead." >&2
  flavour=win64
  loader=/usr/lib/wine/wine64
fi
# Only the program that starts: the test suites are built by scripts/test.sh.
TARNQUIL_BUILD_TARGET=$target "$root/scripts/build.sh" "$flavour"

display=${DISPLAY:-}
if [ -z "$display" ]; then
  echo "There is no display: DISPLAY is not set. Run this from a desktop session, or start" >&2
  echo "an X server (for example: Xvfb :5 &) and set DISPLAY=:5." >&2
  exit 1
fi
number=${display#*:}
number=${number%%.*}
if [[ $display == :* ]] && [ ! -S "/tmp/.X11-unix/X$number" ]; then
  echo "There is no X server on display $display." >&2
  exit 1
fi

# A prefix of the build tree's own, unless the user names one: ~/.wine is left alone.
export WINEPREFIX=${WINEPREFIX:-$root/build/$flavour/run-prefix}
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" WINELOADER=$loader
exec "$loader" "$root/build/$flavour/$program" "$@"
