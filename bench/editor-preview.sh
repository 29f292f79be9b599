#!/usr/bin/env bash
# The editor's preview pane, from choosing an entry in the list to the pane painted with it, for
# a 2048 x 2048 DXT5 texture and a 1 MiB INI file (bench/driver/TimePreview.cpp), under the same
# Wine as bench/editor.sh:
#
#   bench/editor-preview.sh [RUNS]      (default 10 choices of each; min, median, max printed)
#
# The archive goes to TARNQUIL_BENCH_DATA (default /tmp/tarnquil-bench/preview; removed).
# Asserts no times.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
data=${TARNQUIL_BENCH_DATA:-/tmp/tarnquil-bench/preview}

flavour=win32 loader=/usr/lib/wine/wine
if ! "$root/scripts/wine-can-run-32bit.sh"; then
  echo "This kernel cannot run 32-bit programs: measuring the 64-bit build of the same sources." >&2
  flavour=win64 loader=/usr/lib/wine/wine64
fi
win=$root/build/bench-$flavour
TARNQUIL_BUILD_DIR=$win TARNQUIL_BUILD_TARGET="TimePreview TarnquilEditor WineKeepAlive" \
  "$root/scripts/build.sh" "$flavour" -DTARNQUIL_BENCH=ON >&2

session=$win/wine-session
"$root/scripts/wine-session.sh" start "$session" "$loader" "$win/tests/support/WineKeepAlive.exe" >&2
rm -rf "$data" && mkdir -p "$data"
trap 'rm -rf "$data"; "$root/scripts/wine-session.sh" stop "$session"' EXIT
export WINEPREFIX=$session/prefix WINELOADER=$loader WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=":$(cat "$session/display")"
winpath() { echo "Z:${1//\//\\}"; }

"$loader" "$win/bench/TimePreview.exe" "$(winpath "$win/editor/TarnquilEditor.exe")" "$(winpath "$data")" "$runs" \
  </dev/null 2>/dev/null 9>&- | tr -d '\r' >"$data/result.json"
python3 - "$data/result.json" "$flavour" <<'PY'
import json, statistics, sys
r = json.load(open(sys.argv[1]))
if not r.get("ok"):
    sys.exit(f"the run went wrong: {r}")
print(f"| preview, selection to pane painted ({sys.argv[2]}, ms) | min | median | max |")
print("|---|---|---|---|")
for key, label in (("dxt5_2048_ms", "2048 x 2048 DXT5 texture"), ("ini_1mib_ms", "1 MiB INI file")):
    v = r[key]
    print(f"| {label} | {min(v):.0f} | {statistics.median(v):.0f} | {max(v):.0f} |")
PY
