#!/usr/bin/env bash
# Installs what is missing, builds Tarnquil.exe and starts it under Wine on this display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" win32
flavour=win32
loader=/usr/lib/wine/wine
if ! "$root/scripts/wine-can-run-32bit.sh"; then
  echo "This machine's kernel cannot run 32-bit programs, so 32-bit Wine cannot start." >&2
  echo "Starting the 64-bit build of the same sources instead." >&2
  "$root/scripts/build.sh" win64
  flavour=win64
  loader=/usr/lib/wine/wine64
fi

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
exec "$loader" "$root/build/$flavour/ui/Tarnquil.exe"
