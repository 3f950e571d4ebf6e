# Bash completion for pixorfont: its commands, its options and the values of
# --format (those of the command on the line) and --set; files elsewhere.
_pixorfont() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev="" command="" ended="" i
  [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD - 1]}"
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      --) ended=1; break ;;
      --format | --scale | --first | --set | --load-address) ((i++)) ;;
      -*) ;;
      *) if [ -z "$command" ]; then command="${COMP_WORDS[i]}"; fi ;;
    esac
  done
  local import_formats="atari c64 c raw"
  local export_formats="psf2 bdf raw1024 png c text pixor atari c64 ttf woff2 otb"
  case "$prev" in
    --format)
      case "$command" in
        import) COMPREPLY=($(compgen -W "$import_formats" -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W "$export_formats" -- "$cur")) ;;
      esac
      return ;;
    --set) COMPREPLY=($(compgen -W "1 2" -- "$cur")); return ;;
    --scale | --first | --load-address) COMPREPLY=(); return ;;
  esac
  if [ -z "$ended" ] && [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "--format --scale --first --lsb --set --load-address --force --help
                            --version" -- "$cur"))
  elif [ -z "$command" ] && [ -z "$ended" ]; then
    COMPREPLY=($(compgen -W "import export render show help" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
  return 0
}
complete -o filenames -o bashdefault -F _pixorfont pixorfont
