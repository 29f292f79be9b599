#!/usr/bin/env bash
# Builds the release flavours and writes the packages to dist/:
#   tarnquil-VERSION-win32.zip      the 32-bit Tarnquil.exe, TarnquilEditor.exe and
#                                   tarnquil-cli.exe, README.txt,
#                                   LICENSE.txt and their SHA256SUMS
#   tarnquil-cli_VERSION_ARCH.deb   /usr/bin/tarnquil-cli, its manual page, bash completion,
#                                   copyright and changelog
#   SHA256SUMS                      over both
# The same commit gives the same bytes in any folder at any time: every date is the last
# commit's (SOURCE_DATE_EPOCH), the builds hold no paths (build.sh release-*), and the zip
# and the .deb are written in a fixed order with fixed owners and permissions.
# The debug information stays beside the programs in build/release-*/ (PROGRAM.debug).
#
#   package.sh                 as above
#   package.sh --check-win64   developer check only, never shipped: builds release-win64
#                              and writes the same zip made of 64-bit programs to
#                              build/release-win64/, so that the release tests can be run on
#                              machines that cannot run 32-bit programs; dist/ is untouched
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export TZ=UTC LC_ALL=C
umask 022

release_build() {
  local flavour=$1
  "$root/scripts/build.sh" "$flavour" >/dev/null
  echo "$root/build/$flavour"
}

project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# Text for Windows users: CRLF line ends, the version filled in.
windows_text() {
  sed -e "s/@VERSION@/$2/g" -e 's/$/\r/' "$1"
}

# write_zip BUILD OUTPUT VERSION: the Windows programs of BUILD and their texts.
write_zip() {
  local build=$1 output=$2 version=$3
  local stage=$build/zip-root
  rm -rf "$stage" && mkdir -p "$stage"
  cp "$build/ui/Tarnquil.exe" "$build/editor/TarnquilEditor.exe" "$build/cli/tarnquil-cli.exe" "$stage/"
  windows_text "$root/packaging/windows/README.txt" "$version" >"$stage/README.txt"
  windows_text "$root/LICENSE" "$version" >"$stage/LICENSE.txt"
  local files=(Tarnquil.exe TarnquilEditor.exe tarnquil-cli.exe README.txt LICENSE.txt)
  (cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)
  rm -f "$output"
  "$root/scripts/deterministic-zip.py" "$output" "$stage" "${files[@]}" SHA256SUMS
}

# The copyright file in Debian's machine-readable form, the licence text from LICENSE.
debian_copyright() {
  printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
  printf 'Upstream-Name: Tarnquil\n\n'
  printf 'Files: *\nCopyright: 2026 The Tarnquil developers\nLicense: Expat\n'
  sed -n '/^Permission/,$p' "$root/LICENSE" | sed -e 's/^$/./' -e 's/^/ /'
}

debian_changelog() {
  local version=$1
  printf 'tarnquil-cli (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s.\n\n' "$version"
  printf ' -- The Tarnquil developers <tarnquil@users.noreply.github.com>  %s\n' \
    "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
}

# write_deb BUILD DIST VERSION: the Linux command line of BUILD as a Debian package.
write_deb() {
  local build=$1 dist=$2 version=$3
  local stage=$build/deb-root arch
  arch=$(dpkg --print-architecture)
  rm -rf "$stage"
  DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
  gzip -9n "$stage/usr/share/man/man1/tarnquil-cli.1"
  local doc=$stage/usr/share/doc/tarnquil-cli
  mkdir -p "$doc"
  debian_copyright >"$doc/copyright"
  debian_changelog "$version" | gzip -9n >"$doc/changelog.gz"

  # dpkg-shlibdeps reads the package list from debian/control in its working folder.
  local shlibs=$build/shlibs
  rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
  printf 'Source: tarnquil\n\nPackage: tarnquil-cli\nArchitecture: any\n' >"$shlibs/debian/control"
  local depends
  depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/tarnquil-cli" 2>/dev/null |
            sed -n 's/^shlibs:Depends=//p')

  mkdir -p "$stage/DEBIAN"
  (cd "$stage" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
  sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$arch/" -e "s/@DEPENDS@/$depends/" \
      -e "s/@INSTALLED_SIZE@/$(du -sk --apparent-size "$stage/usr" | cut -f1)/" \
      "$root/packaging/deb/control.in" >"$stage/DEBIAN/control"
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  chmod 0755 "$stage/usr/bin/tarnquil-cli"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/tarnquil-cli_${version}_${arch}.deb" \
    >/dev/null
}

if [ "${1:-}" = --check-win64 ]; then
  build=$(release_build release-win64)
  version=$(project_version "$build")
  zip=$build/tarnquil-$version-win64.zip
  write_zip "$build" "$zip" "$version"
  echo "$zip"
  exit 0
fi

win32=$(release_build release-win32)
native=$(release_build release-native)
version=$(project_version "$native")
dist=$root/dist
rm -rf "$dist" && mkdir -p "$dist"
write_zip "$win32" "$dist/tarnquil-$version-win32.zip" "$version"
write_deb "$native" "$dist" "$version"
(cd "$dist" && sha256sum tarnquil-* >SHA256SUMS)
ls -l "$dist"
