#!/usr/bin/env bash
# Checks the unpacked zip (tests/release/unpack.sh) as a Windows user meets it.
#   check-zip.sh contents UNPACKED VERSION         exactly the six files, each matching the
#                                                  zip's own SHA256SUMS, texts with CRLF ends,
#                                                  programs without a build time, the
#                                                  editor under 896 KiB
#   check-zip.sh cli-list WINE_EXEC UNPACKED SCRATCH VERSION
#                                                  tarnquil-cli.exe from the zip, under Wine,
#                                                  names its version and lists an archive
set -euo pipefail
check=$1
shift

source "$(dirname "$0")/checks.sh"

case $check in
  contents)
    unpacked=$1 version=$2
    expect_output "files in the zip" "$(printf '%s\n' LICENSE.txt README.txt SHA256SUMS Tarnquil.exe TarnquilEditor.exe tarnquil-cli.exe)" \
                  "$(cd "$unpacked" && find . -type f -printf '%P\n' | sort)"
    (cd "$unpacked" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
    expect_output "files SHA256SUMS covers" "$(printf '%s\n' LICENSE.txt README.txt Tarnquil.exe TarnquilEditor.exe tarnquil-cli.exe)" \
                  "$(cut -c67- "$unpacked/SHA256SUMS" | sort)"
    for text in README.txt LICENSE.txt; do
      if grep -q $'[^\r]$' "$unpacked/$text" || grep -qx '' "$unpacked/$text"; then
        fail "$text has lines without CRLF"
      fi
    done
    grep -q "^Tarnquil $version"$'\r$' "$unpacked/README.txt" || fail "README.txt does not name $version"
    grep -q 'MIT' "$unpacked/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
    editor_size=$(stat -c %s "$unpacked/TarnquilEditor.exe")
    # A budget, not a format limit: the editor grows with what it does (768 KiB held until the
    # first day's questions, the hold, the notice and the fitted hex rows took it to 790 KiB).
    [ "$editor_size" -lt 917504 ] || fail "TarnquilEditor.exe is $editor_size bytes, not under 896 KiB"
    for program in Tarnquil.exe TarnquilEditor.exe tarnquil-cli.exe; do
      expect_output "$program: build time in the PE header and debug directory" \
                    "timestamp 0 debug-directory 0" \
                    "$("$(dirname "$0")/pe-build-stamps.py" "$unpacked/$program")"
    done
    ;;

  cli-list)
    wine_exec=$1 unpacked=$2 scratch=$3 version=$4
    rm -rf "$scratch" && mkdir -p "$scratch"
    cd "$scratch"
    # Two entries, one in a folder: header, records (offset, size, name, 0), data.
    {
      printf 'BIGF\0\0\0\0\0\0\0\002\0\0\0\0'
      printf '\0\0\0\073\0\0\0\006readme.txt\0'
      printf '\0\0\0\101\0\0\0\004sounds\\step.wav\0'
      printf 'hello\nRIFF'
    } >two-entries.hog
    expect_output "--version" "tarnquil-cli $version" \
                  "$("$wine_exec" "$unpacked/tarnquil-cli.exe" --version | tr -d '\r')"
    status=0
    listing=$("$wine_exec" "$unpacked/tarnquil-cli.exe" list two-entries.hog | tr -d '\r') || status=$?
    expect_output "list exit status" 0 "$status"
    expect_output "list two-entries.hog" \
                  "$(printf '%10d %10d %10s %s\n' 6 59 - readme.txt 4 65 - 'sounds\step.wav')" "$listing"
    ;;

  *)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac

finish_checks "$check"
