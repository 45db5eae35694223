#!/usr/bin/env bash
# The bash completion of qvconsulta, with the tool given as $1: a table of
# words being completed and what they must offer.
set -u
source "$(dirname "$0")/../../tools/qvconsulta.bash"
falhas=0
completar() {
  local palavra=$1 esperado=$2
  COMP_WORDS=("$ferramenta" "$palavra")
  COMP_CWORD=1
  COMPREPLY=()
  _qvconsulta
  local obtido="${COMPREPLY[*]}"
  if [ "$obtido" != "$esperado" ]; then
    echo "completing '$palavra': got '$obtido', expected '$esperado'" >&2
    falhas=1
  fi
}
ferramenta=$1
completar --ex --explain
completar --p '--params --pretty'
completar --an --annotate
completar --co --color
completar --h '--help --html'
completar --vers --version
completar --nada ''
cd "$(dirname "$0")/casos" && completar ajuda.ar ajuda.args
exit $falhas
