# bash completion for velkora-cli: sub-commands, command names, options, the
# settings field names of --set, and FILE arguments with the extension the
# command takes at that place ('velkora-cli commands' lists them).

# The FILE words of a command ("SOURCE.fit DUMP.csv"), one a line.
_velkora_cli_file_words() {
  "$1" commands 2>/dev/null | awk -v c="$2" 'NR > 1 && ($1 == c || $2 == c) { for (i = 5; i <= NF; ++i) print $i }'
}

_velkora_cli() {
  local cur prev sub
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  sub=${COMP_WORDS[1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "run summary fields options calibrate commands help --option --version --help" -- "$cur")
    return
  fi
  case "$prev" in
    --set)
      # Field names as 'velkora-cli fields' lists them, with '=' to follow.
      local names
      names=$("${COMP_WORDS[0]}" fields 2>/dev/null | awk '{print $3}')
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "$names" -S "=" -- "$cur")
      return
      ;;
    --option)
      # Option keys as 'velkora-cli options' lists them, with '=' to follow.
      local keys
      keys=$("${COMP_WORDS[0]}" options 2>/dev/null | awk 'NR > 1 {print $1}')
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "$keys" -S "=" -- "$cur")
      return
      ;;
    --from)
      mapfile -t COMPREPLY < <(compgen -W "power coasting" -- "$cur")
      return
      ;;
    --settings)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --profile)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.pro' -- "$cur")
      return
      ;;
    --graph)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.svg' -- "$cur")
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
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return
  fi
  if [[ "$cur" == -* ]]; then
    local options="--settings --set --option --help"
    [ "$sub" = run ] && options="$options --save --graph"
    [ "$sub" = calibrate ] && options="$options --from --profile"
    [ "$sub" = summary ] && options="$options --format --jobs --graph"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  if [ "$sub" != run ] && [ "$sub" != help ]; then
    COMPREPLY=()
    return
  fi
  # The place of this FILE among the command's FILE arguments (options and
  # their values left out).
  local i word place=0
  for ((i = 3; i < COMP_CWORD; ++i)); do
    word=${COMP_WORDS[i]}
    case "$word" in
      --set|--settings|--graph) ((++i)) ;;
      -*) ;;
      *) ((++place)) ;;
    esac
  done
  # help takes one FILE, the ride of the activity commands.
  [ "$sub" = help ] && [ "$place" -gt 0 ] && { COMPREPLY=(); return; }
  local words=()
  mapfile -t words < <(_velkora_cli_file_words "${COMP_WORDS[0]}" "${COMP_WORDS[2]}")
  if [ "${#words[@]}" -eq 0 ]; then
    COMPREPLY=()
    return
  fi
  # The word of this place, or the last one ("[MORE.fit...]" repeats).
  local pattern=${words[place]:-${words[${#words[@]}-1]}}
  pattern=${pattern//[\[\]]/}
  pattern=${pattern%...}
  local extension=${pattern##*.}
  mapfile -t COMPREPLY < <({ compgen -d -- "$cur"; compgen -f -X "!*.$extension" -- "$cur";
                             compgen -f -X "!*.${extension^^}" -- "$cur"; } | sort -u)
}
complete -o filenames -F _velkora_cli velkora-cli
