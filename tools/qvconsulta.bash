# bash completion for qvconsulta. Everything it offers comes from the tool's
# own help, so that it never offers what the tool would refuse: the
# subcommand the usage names (run), the long options the help of the command
# being written lists (qvconsulta --help, or qvconsulta run --help), the
# values an option's help lists ("FORMAT    table, csv ... or json", "WHEN is
# always, never or auto"), the branches --help lists for --branch, and file
# names for the input, --output and --connect @FILE.
_qvconsulta() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local programa=${COMP_WORDS[0]} ajuda opcao=
  COMPREPLY=()
  if [[ ${COMP_WORDS[1]-} == run && COMP_CWORD -gt 1 ]]; then
    ajuda=$("$programa" run --help 2>/dev/null)
  else
    ajuda=$("$programa" --help 2>/dev/null)
  fi
  # The option whose value this word is: bash makes "--format=x" three words,
  # "--format", "=" and "x".
  if [[ $cur == = ]]; then
    opcao=$prev cur=
  elif [[ $prev == = && COMP_CWORD -gt 1 ]]; then
    opcao=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $prev == -* ]]; then
    # A value follows an option only when its line in the help says
    # --NAME=VALUE (an optional one, --NAME[=VALUE], must follow its '=').
    local curta longa
    while read -r curta longa; do
      [[ $prev == "--$longa" || ($curta != - && $prev == "$curta") ]] && opcao=--$longa
    done < <(sed -nE 's/^  (-([a-zA-Z]), |    )--([a-z][a-z-]*)=[A-Z].*/-\2 \3/p' <<<"$ajuda")
  fi
  if [[ -n $opcao ]]; then
    local -a valores=()
    local plano nome=${opcao#--} argumento
    plano=$(tr -s ' \n' '  ' <<<"$ajuda")
    case $nome in
      branch)
        mapfile -t valores < <(sed -nE 's/^ {20}(MontarRamo[A-Za-z]+) +([A-Z](\+[A-Za-z_]+)?)$/\1\n\2/p' <<<"$ajuda")
        ;;
      output)
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
        ;;
      connect)
        [[ $cur == @* ]] && mapfile -t COMPREPLY < <(compgen -f -- "${cur#@}" | sed 's/^/@/')
        return
        ;;
      *)
        # The list after the option's argument, or after "ARGUMENT is".
        argumento=$(grep -oE -- "--$nome(\[?=)[A-Z]+" <<<"$plano" | head -1 | grep -oE '[A-Z]+$')
        local lista
        lista=$(grep -oE -- "(--$nome=$argumento|$argumento is) ([a-z]+, )*[a-z]+ or [a-z]+" <<<"$plano" |
          head -1 | sed -E "s/^(--$nome=$argumento|$argumento is) //; s/,? or / /; s/,//g")
        read -ra valores <<<"$lista"
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "${valores[*]}" -- "$cur")
    return
  fi
  if [[ $cur == -* ]]; then
    local opcoes
    opcoes=$(sed -nE 's/^  (-[a-zA-Z], |    )(--[a-z][a-z-]*).*/\2/p' <<<"$ajuda")
    mapfile -t COMPREPLY < <(compgen -W "$opcoes" -- "$cur")
    return
  fi
  local subcomandos=
  if [[ COMP_CWORD -eq 1 ]]; then
    subcomandos=$(sed -nE 's/^ +or: +[^ ]+ ([a-z]+) .*/\1/p' <<<"$ajuda")
  fi
  mapfile -t COMPREPLY < <(compgen -W "$subcomandos" -- "$cur"; compgen -f -- "$cur")
}
complete -o filenames -F _qvconsulta qvconsulta
