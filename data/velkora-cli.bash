# bash completion for velkora-cli: sub-commands, command names, options and
# the settings field names of --set.
_velkora_cli() {
  local cur prev sub
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  sub=${COMP_WORDS[1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "run summary fields options calibrate commands help --option --version --help" -- "$cur"))
    return
  fi
  case "$prev" in
    --set)
      # Field names as 'velkora-cli fields' lists them, with '=' to follow.
      local names
      names=$("${COMP_WORDS[0]}" fields 2>/dev/null | awk '{print $3}')
      compopt -o nospace 2>/dev/null
      COMPREPLY=($(compgen -W "$names" -S "=" -- "$cur"))
      return
      ;;
    --option)
      # Option keys as 'velkora-cli options' lists them, with '=' to follow.
      local keys
      keys=$("${COMP_WORDS[0]}" options 2>/dev/null | awk 'NR > 1 {print $1}')
      compopt -o nospace 2>/dev/null
      COMPREPLY=($(compgen -W "$keys" -S "=" -- "$cur"))
      return
      ;;
    --from)
      COMPREPLY=($(compgen -W "power coasting" -- "$cur"))
      return
      ;;
    --settings|--graph|--profile)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "csv json" -- "$cur"))
      return
      ;;
  esac
  if [ "$COMP_CWORD" -eq 2 ] && { [ "$sub" = run ] || [ "$sub" = help ]; }; then
    local commands
    commands=$("${COMP_WORDS[0]}" commands 2>/dev/null | awk 'NR > 1 && $3 != "window" {print $2}')
    COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    return
  fi
  if [[ "$cur" == -* ]]; then
    local options="--settings --set --option"
    [ "$sub" = run ] && options="$options --save --graph"
    [ "$sub" = calibrate ] && options="$options --from --profile"
    [ "$sub" = summary ] && options="$options --format --jobs --graph"
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _velkora_cli velkora-cli
