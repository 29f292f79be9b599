# bash completion for tarnquil-cli: the commands, each command's options, folders after the
# options that take a folder, and file names everywhere else.

# One entry per command: the options it takes (besides --help).
declare -A _tarnquil_cli_command_options=(
  [list]="--json -H --human-readable --exact -L --layer --game --base --order"
  [info]=""
  [extract]="-v --verbose -q --quiet -C --directory --flat --overwrite --stored --decompress -O --to-stdout --exact -L --layer --game --base --order"
  [create]="-q --quiet --format --compress --overwrite --exclude --no-default-excludes"
  [add]="-q --quiet -C --directory --as --prefix --compress --names --rewrite"
  [delete]="-q --quiet --exact --rewrite"
  [rename]="-q --quiet --rewrite"
  [compact]=""
  [verify]=""
  [lint]="--json --disable --game-kind --game --base --list-rules"
  [mount]="--foreground --stored --decompress -L --layer --game --base --order"
  [unmount]=""
  [resolve]="--json --stored -L --layer --game --base --order"
  [conflicts]="--json --differing --stored -L --layer --game --base --order"
  [diff]="--json --stored --old-layer --old-game --old-base --old-order --new-layer --new-game --new-base --new-order"
  [patch]="-o --output --format --fail-on-removals --stored --old-layer --old-game --old-base --old-order --new-layer --new-game --new-base --new-order"
  [grep]="-F --fixed-strings -i --ignore-case -v --invert-match -w --word-regexp --include -l --files-with-matches -c --count --json -j --jobs -n --line-number -L --layer --game --base --order"
)
# Options whose value is a folder.
_tarnquil_cli_folder_options="-C --directory --game --base --old-game --old-base --new-game --new-base"
# Options whose value is one of a few words.
declare -A _tarnquil_cli_option_words=(
  [--format]="bigf big4"
  [--order]="game bytes reverse"
  [--old-order]="game bytes reverse"
  [--new-order]="game bytes reverse"
  [--names]="exact game"
  [--game-kind]="generals bfme cnc3"
  [--disable]="game-signature archive-in-subfolder file-size-word first-data-word unsafe-name
    same-name long-name mixed-separators data-outside-file overlapping-data broken-stream nested-archive"
)

_tarnquil_cli()
{
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "${!_tarnquil_cli_command_options[*]} help --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}
  [ -n "${_tarnquil_cli_command_options[$command]+known}" ] || return
  if [ -n "${_tarnquil_cli_option_words[$prev]+known}" ]; then
    COMPREPLY=($(compgen -W "${_tarnquil_cli_option_words[$prev]}" -- "$cur"))
    return
  fi
  case " $_tarnquil_cli_folder_options " in
    *" $prev "*)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${_tarnquil_cli_command_options[$command]} --help" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  # unmount MOUNTPOINT: folders only.
  if [ "$command" = unmount ]; then
    COMPREPLY=($(compgen -d -- "$cur"))
    return
  fi
  # mount ARCHIVE MOUNTPOINT: a folder once the archive is given. Over a stack any operand
  # may be a layer (an archive or a folder) or the mount point: files and folders both.
  if [ "$command" = mount ]; then
    local word operands=0 stack=0
    for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
      case $word in
        -L|--layer|--game|--base|--order|--layer=*|--game=*|--base=*|--order=*) stack=1 ;;
        -*) ;;
        *) operands=$((operands + 1)) ;;
      esac
    done
    if [ "$stack" -eq 0 ] && [ "$operands" -ge 1 ]; then
      COMPREPLY=($(compgen -d -- "$cur"))
      return
    fi
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _tarnquil_cli tarnquil-cli
