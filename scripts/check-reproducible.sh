#!/usr/bin/env bash
# Proves that scripts/package.sh is reproducible: the packages of the last commit are built
# in fresh clones, in folders of different names and depths, one after the other, and every
# file of their dist/ is compared byte for byte.
#
#   check-reproducible.sh          two clones, built and compared
#   check-reproducible.sh DIST     DIST is a dist/ that package.sh wrote from a clean checkout
#                                  of the last commit (as CI's own clone): one more clone
#                                  is built and compared with it; with changes in the
#                                  checkout, two clones are built as above
# The clones are removed when they match, and kept for a look when they do not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnquil-reproducible.XXXXXX")

build_clone() {
  local folder=$1
  git clone --quiet --no-local --no-checkout "$root" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  echo "== reproducible: packages of $commit in $folder"
  "$folder/scripts/package.sh" >/dev/null
}

reference=${1:-}
if [ -n "$reference" ] && [ -n "$(git -C "$root" status --porcelain)" ]; then
  echo "== reproducible: $root has changes, so its dist/ is not the last commit's: two clones"
  reference=
fi
if [ -z "$reference" ]; then
  build_clone "$scratch/first"
  reference=$scratch/first/dist
fi
build_clone "$scratch/second/in a deeper folder"
other="$scratch/second/in a deeper folder/dist"

if diff -r "$reference" "$other"; then
  echo "== reproducible: identical: $(cd "$other" && ls | tr '\n' ' ')"
  rm -rf "$scratch"
else
  echo "== reproducible: the builds differ; both are kept in $scratch" >&2
  exit 1
fi
