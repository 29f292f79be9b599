#!/usr/bin/env bash
# Cuts the power during every kind of edit with many more disk states per point than the test
# command checks (default 2000 random states per point of each record):
#   scripts/power-cut-long.sh [STATES]
# Prints each case's count of states checked; any state that is neither the old archive nor
# the new one fails the run and names the point and the state.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
states=${1:-2000}
"$root/scripts/build.sh" native
TARNQUIL_POWER_CUT_STATES=$states "$root/build/native/tests/engine/tarnquil_engine_tests" \
  --gtest_filter='*PowerCut*' --gtest_brief=1
