# bash completion for qvconsulta: the long options its --help lists, and file
# names for the input.
_qvconsulta() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  if [[ $cur == -* ]]; then
    local opcoes
    opcoes=$("${COMP_WORDS[0]}" --help 2>/dev/null | grep -oE -- '--[a-z]+' | sort -u)
    mapfile -t COMPREPLY < <(compgen -W "$opcoes" -- "$cur")
    return
  fi
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _qvconsulta qvconsulta
