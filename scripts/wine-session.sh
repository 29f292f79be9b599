#!/usr/bin/env bash
# Starts or stops the private Wine session that the Win32 tests of one build tree run in:
# an Xvfb on a free display and a Wine prefix inside the build tree, kept warm between tests
# by a program that only sleeps. Everything long-lived is detached from our stdout and
# stderr so CTest never waits on a leftover process holding its output open.
#
#   wine-session.sh start SESSION_DIR WINE_LOADER KEEPALIVE_EXE
#   wine-session.sh stop  SESSION_DIR
set -euo pipefail

action=$1
session=$(realpath -m "$2")
export WINEPREFIX="$session/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop_session() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -s "$session/xvfb.pid" ]; then
    kill "$(cat "$session/xvfb.pid")" >/dev/null 2>&1 || true
  fi
  rm -f "$session/xvfb.pid" "$session/display"
}

start_session() {
  local loader=$1 keepalive=$2
  export WINELOADER=$loader
  stop_session
  mkdir -p "$session"

  if [ ! -f "$WINEPREFIX/.tarnquil-ready" ]; then
    rm -rf "$WINEPREFIX"
    if ! "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-; then
      # On a slow (emulated) machine Wine stops waiting for a new prefix's first boot after
      # five minutes; let what it started finish, then complete the prefix.
      wineserver -w
      "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    fi
    # Without a window manager Wine waits ~2 s whenever a window hides; unmanaged windows don't.
    "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      </dev/null >/dev/null 2>&1 9>&-
    wineserver -w
    touch "$WINEPREFIX/.tarnquil-ready"
  fi
  # The symbols on caption buttons, scroll arrows and check marks come from Wine's own Marlett
  # font, which this Wine does not find in its data folder (they show as "0 1 r"): every prefix
  # also looks in its Fonts folder.
  local marlett=/usr/share/wine/fonts/marlett.ttf
  if [ -f "$marlett" ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
    cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
  fi

  # Xvfb picks a free display itself and writes its number once it accepts connections.
  : >"$session/display.new"
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$session/display.new" </dev/null >/dev/null 2>&1 9>&- &
  echo $! >"$session/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$session/display.new" ] && break
    sleep 0.1
  done
  if [ ! -s "$session/display.new" ]; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  tr -d '\n' <"$session/display.new" >"$session/display"
  rm -f "$session/display.new"

  DISPLAY=":$(cat "$session/display")" setsid "$loader" "$keepalive" \
    </dev/null >/dev/null 2>&1 9>&- &
  # The first client brings up the server and its helpers; wait until it answers.
  for _ in $(seq 300); do
    if DISPLAY=":$(cat "$session/display")" "$loader" cmd /c exit 0 </dev/null >/dev/null 2>&1 9>&-; then
      echo "Wine session ready on display :$(cat "$session/display") with prefix $WINEPREFIX"
      return 0
    fi
    sleep 0.2
  done
  echo "Wine did not start with $loader" >&2
  exit 1
}

case $action in
  start) start_session "$3" "$4" ;;
  stop) stop_session ;;
  *) echo "usage: $0 start|stop SESSION_DIR [WINE_LOADER KEEPALIVE_EXE]" >&2; exit 2 ;;
esac
