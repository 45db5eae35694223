#!/usr/bin/env bash
# The manual page ($2, gzipped) against the helps of the tool ($1) it is made
# from: it renders without a warning; DESCRIPTION has every option of
# --help and RUN SUBCOMMAND every option of run --help (when the tool has
# run); EXIT STATUS has every status each help lists, ENVIRONMENT every
# variable and EXAMPLES every example command.
set -u
ferramenta=$1
pagina=$(zcat "$2") || exit 1
falhas=0
falhar() {
  echo "$*" >&2
  falhas=1
}
avisos=$(groff -man -Tutf8 -ww -z <<<"$pagina" 2>&1)
[ -z "$avisos" ] || falhar "groff warns: $avisos"

# The body of section $1 (as its .SH line writes it), and of subsection $2.
secao() {
  awk -v s=".SH $1" '$0 == s { dentro = 1; next } /^\.SH / { dentro = 0 } dentro' <<<"$pagina"
}
subsecao() {
  secao "$1" | awk -v s=".SS $2" '$0 == s { dentro = 1; next } /^\.SS / { dentro = 0 } dentro'
}
# The lines of a help's paragraph headed $2 (help text $1).
bloco() {
  awk -v t="$2" '$0 == t { dentro = 1; next } /^$/ { dentro = 0 } dentro' <<<"$1"
}
# roff's form of a text: each '-' written \-.
roff() { sed 's/-/\\-/g' <<<"$1"; }

verificar() {
  local ajuda=$1 opcoes=$2 estados=$3 nome=$4
  local opcao estado variavel exemplo
  for opcao in $(sed -nE 's/^  (-[a-zA-Z], |    )(--[a-z][a-z-]*).*/\2/p' <<<"$ajuda"); do
    grep -qF -- "\\fB$(roff "$opcao")\\fR" <<<"$opcoes" || falhar "$nome: no $opcao"
  done
  for estado in $(bloco "$ajuda" "Exit status:" | sed -nE 's/^  ([0-9]+) .*/\1/p'); do
    grep -qx -- "$estado" <<<"$estados" || falhar "$nome: EXIT STATUS has no status $estado"
  done
  for variavel in $(bloco "$ajuda" "Environment:" | sed -nE 's/^  ([A-Z_]+) .*/\1/p'); do
    secao ENVIRONMENT | grep -qx -- "$(roff "$variavel")" ||
      falhar "$nome: ENVIRONMENT has no $variavel"
  done
  while read -r exemplo; do
    [ -n "$exemplo" ] || continue
    secao EXAMPLES | grep -qxF -- "\\&\\fB$(roff "$exemplo")\\fR" ||
      falhar "$nome: EXAMPLES has no $exemplo"
  done < <(bloco "$ajuda" "Examples:" | sed -nE 's/^  ([^ ].*)/\1/p')
}

ajuda=$("$ferramenta" --help)
verificar "$ajuda" "$(secao DESCRIPTION)" "$(subsecao '"EXIT STATUS"' qvconsulta)" --help
if ajuda_run=$("$ferramenta" run --help 2>/dev/null); then
  verificar "$ajuda_run" "$(secao '"RUN SUBCOMMAND"')" \
    "$(subsecao '"EXIT STATUS"' '"qvconsulta run"')" "run --help"
fi
exit $falhas
