#!/usr/bin/env bash
# --color as GNU tools and the NO_COLOR convention have it, with the tool's
# standard output on a pseudo-terminal (script(1)): auto colours a terminal
# unless NO_COLOR is set and not empty, or TERM is unset or "dumb"; always
# and never say so whatever the environment says. $1 is the tool, $2 a
# parameter text.
set -u
ferramenta=$1
texto=$2
falhas=0
# caso cor|sem VARIABLE=VALUE... -- OPTION...
caso() {
  local esperado=$1
  shift
  local ambiente=()
  while [ "$1" != -- ]; do
    ambiente+=("$1")
    shift
  done
  shift
  local comando saida obtido=sem
  comando=$(printf '%q ' "$ferramenta" --pretty --annotate "$@" "$texto")
  saida=$(env -i PATH="$PATH" "${ambiente[@]}" script -qec "$comando" /dev/null)
  [[ $saida == *$'\e['* ]] && obtido=cor
  if [[ $saida != *"-- MontarRamoPecas: branch 1 of 8"* ]]; then
    echo "${ambiente[*]} $*: the tool printed no annotated query:" >&2
    echo "$saida" | head -5 >&2
    falhas=1
  elif [ "$obtido" != "$esperado" ]; then
    echo "${ambiente[*]} $*: expected $esperado colour, got $obtido" >&2
    falhas=1
  fi
}
caso cor TERM=xterm --
caso cor TERM=xterm NO_COLOR= --
caso sem TERM=xterm NO_COLOR=1 --
caso sem TERM=dumb --
caso sem --
caso sem TERM=xterm -- --color=never
caso sem TERM=xterm -- --color=none
caso cor TERM=xterm NO_COLOR=1 -- --color=always
caso cor TERM=dumb -- --color
caso cor TERM=xterm -- --color=auto
caso sem TERM=xterm NO_COLOR=yes -- --color=if-tty
exit $falhas
