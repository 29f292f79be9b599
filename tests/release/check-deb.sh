#!/usr/bin/env bash
# Checks the unpacked .deb (tests/release/unpack.sh) as a user meets it.
#   check-deb.sh fixtures   UNPACKED FIXTURES_DIR   the packaged tarnquil-cli on the archives
#                                                   written by other tools (skips, exit 77,
#                                                   when that folder is absent)
#   check-deb.sh manual     UNPACKED VERSION        man -l renders the page without warnings,
#                                                   with every command in it; the page and
#                                                   tarnquil-cli --version name VERSION
#   check-deb.sh completion UNPACKED                the bash completion offers every command
#                                                   that tarnquil-cli --help lists, and options
#   check-deb.sh lintian    PACKAGE.deb             no lintian errors or warnings
set -euo pipefail
check=$1
shift

source "$(dirname "$0")/checks.sh"

# The commands that the packaged program's own usage text lists ("  NAME ARGUMENTS ...").
listed_commands() {
  "$1/usr/bin/tarnquil-cli" --help | sed -n '/^Commands/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

case $check in
  fixtures)
    unpacked=$1 fixtures=$2
    if [ ! -d "$fixtures" ]; then
      echo "SKIP: no archives written by other tools at $fixtures"
      exit 77
    fi
    cli=$unpacked/usr/bin/tarnquil-cli
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    archive=$fixtures/bigf-two-entries.big
    expect_output "list $archive" "$(printf '%10d %10d %10s a.txt\n%10d %10d %10s c.txt' 16 52 - 16 68 -)" \
                  "$("$cli" list "$archive")"
    "$cli" verify "$archive" >/dev/null || fail "verify $archive: exit $?"
    if "$cli" extract "$archive" -C "$scratch/out"; then
      expect_output "a.txt" "This is sample A" "$(cat "$scratch/out/a.txt")"
      expect_output "c.txt" "This is sample C" "$(cat "$scratch/out/c.txt")"
    else
      fail "extract $archive: exit $?"
    fi
    # "BIG4", the family's other signature, is read as well.
    archive=$fixtures/big4-forward-slash.big
    expect_output "list $archive" "$(printf '%10d %10d %10s art/image.txt\n%10d %10d %10s data/test.ini' 7 69 - 26 76 -)" \
                  "$("$cli" list "$archive")"
    if "$cli" extract "$archive" -C "$scratch/big4"; then
      expect_output "data/test.ini" "This is a simple test file" "$(cat "$scratch/big4/data/test.ini")"
    else
      fail "extract $archive: exit $?"
    fi
    ;;

  manual)
    unpacked=$1 version=$2
    expect_output "--version" "tarnquil-cli $version" "$("$unpacked/usr/bin/tarnquil-cli" --version)"
    page=$unpacked/usr/share/man/man1/tarnquil-cli.1.gz
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page: exit $?"
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS COMMANDS "EXIT STATUS" COPYRIGHT; do
      grep -qx "$section" <<<"$text" || fail "manual page has no $section section"
    done
    for command in $(listed_commands "$unpacked"); do
      grep -q "^   $command " <<<"$text" || fail "manual page does not describe $command"
    done
    grep -q "^tarnquil-cli $version " <<<"$text" || fail "manual page does not name version $version"
    ;;

  completion)
    unpacked=$1
    script=$unpacked/usr/share/bash-completion/completions/tarnquil-cli
    # complete WORD...: what the completion offers for the last word, one per line, sorted.
    complete_words() {
      bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
               _tarnquil_cli; printf "%s\n" "${COMPREPLY[@]}" | sort' - "$script" "$@"
    }
    offered=$(complete_words tarnquil-cli "")
    commands=$(listed_commands "$unpacked")
    [ -n "$commands" ] || fail "tarnquil-cli --help lists no commands"
    for command in $commands; do
      grep -qx "$command" <<<"$offered" || fail "completion does not offer $command"
    done
    # Every long option a command's help names, the completion offers after "--".
    for command in $commands; do
      helped=$("$unpacked/usr/bin/tarnquil-cli" "$command" --help |
               { grep -oE '^ +(-[A-Za-z0-9], )?--[a-z][a-z0-9-]*' || true; } |
               grep -oE -- '--[a-z][a-z0-9-]*' | sort -u || true)
      completed=$(complete_words tarnquil-cli "$command" --)
      # diff and patch take the stack options as --old-... and --new-...
      for option in $helped; do
        grep -qx -e "$option" -e "--old-${option#--}" <<<"$completed" ||
          fail "completion of $command does not offer $option"
      done
    done
    expect_output "tarnquil-cli ex" extract "$(complete_words tarnquil-cli ex)"
    expect_output "tarnquil-cli extract --" \
                  "$(printf '%s\n' --base --decompress --directory --exact --flat --game --help --layer --order --overwrite --quiet --stored --to-stdout --verbose)" \
                  "$(complete_words tarnquil-cli extract --)"
    expect_output "tarnquil-cli list --j" --json "$(complete_words tarnquil-cli list --j)"
    expect_output "tarnquil-cli create --format" "$(printf '%s\n' big4 bigf)" \
                  "$(complete_words tarnquil-cli create --format "")"
    expect_output "tarnquil-cli add --" "$(printf '%s\n' --as --compress --directory --help --names --prefix --quiet --rewrite)" \
                  "$(complete_words tarnquil-cli add --)"
    expect_output "tarnquil-cli mount --" \
                  "$(printf '%s\n' --base --decompress --foreground --game --help --layer --order --stored)" \
                  "$(complete_words tarnquil-cli mount --)"
    # After the archive, the mount point: folders only.
    folders=$(mktemp -d)
    mkdir "$folders/mnt" && touch "$folders/file.hog"
    expect_output "tarnquil-cli mount ARCHIVE" "$folders/mnt" \
                  "$(complete_words tarnquil-cli mount "$folders/file.hog" "$folders/")"
    rm -rf "$folders"
    ;;

  lintian)
    package=$1
    lintian --fail-on error,warning "$package" ||
      fail "lintian $package: exit $?"
    ;;

  *)
    echo "unknown check: $check" >&2
    exit 2
    ;;
esac

finish_checks "$check"
