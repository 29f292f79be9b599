# Shared by the package checks (sourced): failures are counted, so that one run reports
# every difference, and finish_checks ends the run with its verdict.
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_output() {
  local what=$1 expected=$2 actual=$3
  [ "$actual" = "$expected" ] || fail "$what: expected [$expected], got [$actual]"
}

finish_checks() {
  [ "$failures" -eq 0 ] || exit 1
  echo "PASS: $1"
}
