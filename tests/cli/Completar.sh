#!/usr/bin/env bash
# The bash completion of qvconsulta, with the tool given as $1: a table of
# command lines being completed (the words as bash splits them, '=' a word
# of its own, the last one the word being completed) and what each must
# offer, in any order. The run cases need a tool with run.
set -u
source "$(dirname "$0")/../../tools/qvconsulta.bash"
ferramenta=$1
falhas=0
# completar EXPECTED WORD...
completar() {
  local esperado=$1
  shift
  COMP_WORDS=("$ferramenta" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _qvconsulta
  local obtido
  obtido=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  obtido=${obtido% }
  esperado=$(tr ' ' '\n' <<<"$esperado" | sort | tr '\n' ' ')
  esperado=${esperado% }
  if [ "$obtido" != "$esperado" ]; then
    echo "completing '$*': got '$obtido', expected '$esperado'" >&2
    falhas=1
  fi
}
# The tool's own options, and values of those that take one.
completar --explain --ex
completar '--params --pretty' --p
completar --annotate --an
completar --color --co
completar '--help --html' --h
completar --version --vers
completar '' --nada
completar 'always never auto' --pretty --annotate --color = ''
completar 'always auto' --color = a
completar 'MontarRamoVeiculos MontarRamoVendaDireta MontarRamoVendasInternas' --branch MontarRamoVe
completar 'S S+VendasInternas S+nf_honda' --branch S
completar 'L+OutrosServicos L+OutrosServicosDevolucao' --branch = L
# The subcommand, and what run takes: its own options only.
if "$ferramenta" run --help >/dev/null 2>&1; then
  completar '--connect' run --con
  completar '--by-branch' run --by
  completar '' run --ex
  completar '' run --pretty
  completar 'table csv tsv markdown json' run --format ''
  completar 'table csv tsv markdown json' run -f ''
  completar 'table tsv' run --format = t
  completar '' run --timeout ''
fi
# File names: the input, --output and --connect @FILE.
cd "$(dirname "$0")/casos" || exit 1
completar ajuda.args ajuda.ar
completar run r
if "$ferramenta" run --help >/dev/null 2>&1; then
  completar '' run r
  completar 'ajuda.args ajuda.stdout' run --output aj
  completar '@ajuda.args @ajuda.stdout' run --connect @aj
  completar 'ajuda.args ajuda.stdout' run --by-branch aj
fi
exit $falhas
