# Sourced by the editor's window benchmarks (editor.sh, editor-search.sh): the build of the
# Windows programs that this kernel can run (win32, else win64) and the native tools, the
# generated 100,000-entry archive, and a Wine session for the run.
#
#   editor_bench_setup NATIVE_TARGETS WINDOWS_TARGETS
# builds the targets into build/bench-native and build/bench-FLAVOUR, writes small-100000 into
# $archives, starts the session and exports what Wine needs; sets flavour, loader, native, win
# and session. The caller stops the session ("$root/scripts/wine-session.sh" stop "$session").
editor_bench_setup() {
  flavour=win32 loader=/usr/lib/wine/wine
  if ! "$root/scripts/wine-can-run-32bit.sh"; then
    echo "This kernel cannot run 32-bit programs: measuring the 64-bit build of the same sources." >&2
    flavour=win64 loader=/usr/lib/wine/wine64
  fi
  native=$root/build/bench-native
  win=$root/build/bench-$flavour
  TARNQUIL_BUILD_DIR=$native TARNQUIL_BUILD_TARGET="tarnquil_make_bench_archives $1" \
    "$root/scripts/build.sh" native -DTARNQUIL_BENCH=ON >&2
  TARNQUIL_BUILD_DIR=$win TARNQUIL_BUILD_TARGET="TarnquilEditor WineKeepAlive $2" \
    "$root/scripts/build.sh" "$flavour" -DTARNQUIL_BENCH=ON >&2
  "$native/bench/tarnquil_make_bench_archives" "$archives" small-100000 >&2

  session=$win/wine-session
  "$root/scripts/wine-session.sh" start "$session" "$loader" "$win/tests/support/WineKeepAlive.exe" >&2
  export WINEPREFIX=$session/prefix WINELOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export DISPLAY=":$(cat "$session/display")"
}

winpath() { echo "Z:${1//\//\\}"; }
