# bash completion for tarnquil-cli: the commands, each command's options, folders after the
# options that take a folder, and file names everywhere else.

# One entry per command: the options it takes (besides --help).
declare -A _tarnquil_cli_command_options=(
  [list]="--json"
  [extract]="-C --directory --flat --overwrite"
  [create]=""
  [verify]=""
)
# Options whose value is a folder.
_tarnquil_cli_folder_options="-C --directory"

_tarnquil_cli()
{
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "${!_tarnquil_cli_command_options[*]} help --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}
  [ -n "${_tarnquil_cli_command_options[$command]+known}" ] || return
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
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _tarnquil_cli tarnquil-cli
