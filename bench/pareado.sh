#!/bin/sh
# The paired comparison: the library of a git revision and that of the
# working tree, built into one program and timed against each other on one
# core (bench/pareado/Pareado.cpp says how).
#
#   bench/pareado.sh [--cpu N] [--jobs N] [--32] [--flags FLAGS] [REV] [-- DRIVER OPTIONS]
#
# REV defaults to the revision in bench/pareado/BASE. Everything is built
# under build/pareado/ (build/pareado32/ for --32: both builds and the driver
# as 32-bit x86 programs, cmake/toolchain-i686-linux.cmake); nothing is
# committed or written in the source tree. --flags gives both builds other
# optimisation flags than "-O2 -DNDEBUG", e.g. "-O2 -DNDEBUG
# -falign-functions=64", which fixes where each function's code starts
# relative to the cache lines, whatever is linked before it (a build of its
# own, under a folder named after the flags). Options after -- go to the
# driver, e.g. `-- --rodadas 300 --casos mensal` or, for the differential
# run, `-- --diferencial fuzz/corpus tests/jsontestsuite tests/golden`.
# Each of the two programs (bench/pareado/CMakeLists.txt: each build linked
# first in one) runs the rounds asked for, and the table is made of both. The
# core defaults to QVCONSULTA_PAREADO_CPU, else 2.
set -eu

raiz=$(cd "$(dirname "$0")/.." && pwd)
rev=$(cat "$raiz/bench/pareado/BASE")
cpu=${QVCONSULTA_PAREADO_CPU:-2}
jobs=8
saida="$raiz/build/pareado"
cadeia=
otimizacao="-O2 -DNDEBUG"
while [ $# -gt 0 ]; do
  case "$1" in
    --cpu) cpu=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --32) saida="$raiz/build/pareado32"; cadeia="$raiz/cmake/toolchain-i686-linux.cmake"; shift ;;
    --flags) otimizacao=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "pareado.sh: unknown option $1" >&2; exit 2 ;;
    *) rev=$1; shift ;;
  esac
done

mkdir -p "$saida"
registro="$saida/construcao.log"
if ! cmake -DRAIZ="$raiz" -DREV="$rev" -DSAIDA="$saida" -DJOBS="$jobs" -DCADEIA="$cadeia" \
    -DOTIMIZACAO="$otimizacao" \
    -P "$raiz/bench/pareado/Construir.cmake" >"$registro" 2>&1; then
  cat "$registro" >&2
  exit 1
fi
programa=$(sed -n 's/^QVCONSULTA_PAREADO_PROGRAMA=//p' "$registro")

antigo="$rev ($(git -C "$raiz" rev-parse --short=12 "$rev^{commit}"))"
novo="working tree at $(git -C "$raiz" rev-parse --short=12 HEAD)"
if [ -n "$(git -C "$raiz" status --porcelain --untracked-files=no)" ]; then
  novo="$novo with uncommitted changes"
fi
case " $* " in
  *" --diferencial "*)
    exec taskset -c "$cpu" "$programa" "$@" ;;
esac
# Each build linked first in one of the two programs: the rounds of both
# make the table.
for p in "$programa" "${programa}_invertido"; do
  taskset -c "$cpu" "$p" --registro "$p.rodadas" "$@"
done
exec "$programa" --antigo "$antigo" --novo "$novo" \
  --tabela "$programa.rodadas" "${programa}_invertido.rodadas"
