#!/usr/bin/env bash
# Unpacks a release package into an empty folder, as a user would before using it.
#   unpack.sh PACKAGE.deb|PACKAGE.zip FOLDER
set -euo pipefail
package=$1 folder=$2
if [ ! -f "$package" ]; then
  echo "no package at $package (scripts/package.sh writes it)" >&2
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder"
case $package in
  *.deb) dpkg-deb -x "$package" "$folder" ;;
  *.zip) bsdtar -xf "$package" -C "$folder" ;;
  *) echo "not a package: $package" >&2; exit 2 ;;
esac
find "$folder" -type f | sort
