#!/usr/bin/env bash
# Runs every libFuzzer target (the fuzz preset) for a bounded time, from its
# checked-in corpus into a temporary working corpus, so that the corpus in
# the repository never grows here. Fails when a target finds a crash, a leak
# or a hang; the inputs that did are kept in build/fuzz/crashes/<target>/,
# to become regression inputs in fuzz/corpus/<target>/. docs/fuzzing.md says
# what each target checks.
#
#   QVCONSULTA_FUZZ_SECONDS  seconds per target (default 60)
#   QVCONSULTA_FUZZ_RUNS     executions per target instead: the run ends when
#                            they are done, however long that takes
#   QVCONSULTA_FUZZ_WORKERS  processes per target, sharing its working corpus
#                            (default 1); with RUNS, each does its share
#   QVCONSULTA_FUZZ_JOBS     targets run at the same time (default: one per
#                            core over the workers of each)
#   QVCONSULTA_FUZZ_TARGETS  the targets to run, by name, separated by blanks
#                            (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${QVCONSULTA_FUZZ_SECONDS:-60}
execucoes=${QVCONSULTA_FUZZ_RUNS:-}
trabalhadores=${QVCONSULTA_FUZZ_WORKERS:-1}
paralelos=${QVCONSULTA_FUZZ_JOBS:-$(( $(nproc) / trabalhadores > 0 ? $(nproc) / trabalhadores : 1 ))}
escolhidos=${QVCONSULTA_FUZZ_TARGETS:-}
for n in "$trabalhadores" ${execucoes:+"$execucoes"}; do
  case $n in
    '' | *[!0-9]* | 0) echo "fuzz: not a positive whole number: $n" >&2; exit 2 ;;
  esac
done

echo "== fuzz: configure and build" >&2
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
bin=build/fuzz/fuzz
alvos=$bin/alvos.txt

trabalho=$(mktemp -d "${TMPDIR:-/tmp}/qvconsulta-fuzz.XXXXXX")
trap 'rm -rf "$trabalho"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp

# The JSON files that seed the targets reading UTF-16, converted once.
read -r _ pastas_json < <(grep '^json ' "$alvos")
# shellcheck disable=SC2086  # one folder per word
"$bin/qvconsulta_utf16" "$trabalho/sementes-utf16" $pastas_json >/dev/null

# One worker of a target: libFuzzer, from the target's working corpus and
# its seeds, until its time or its share of the executions is up.
trabalhar() {
  local alvo=$1 k=$2
  shift 2
  local limite=(-max_total_time="$segundos")
  if [ -n "$execucoes" ]; then
    limite=(-runs="$(( (execucoes + trabalhadores - 1) / trabalhadores ))")
  fi
  # Inputs up to 8 KiB (4096 code units): the large seeds still count, cut
  # to that size; their full size is what the replay tests run.
  "$bin/qvconsulta_fuzz_$alvo" "${limite[@]}" -max_len=8192 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$trabalho/$alvo.$k." "$@" \
    >"$trabalho/$alvo.$k.log" 2>&1
}

rodar() {
  local alvo=$1 utf16=$2 dicionario=$3
  shift 3
  local argumentos=()
  [ "$dicionario" != - ] && argumentos+=(-dict="$dicionario")
  argumentos+=("$trabalho/$alvo" "$@")
  [ "$utf16" = 1 ] && argumentos+=("$trabalho/sementes-utf16")
  mkdir -p "$trabalho/$alvo"
  local k pids=() estado=0
  for ((k = 1; k <= trabalhadores; k++)); do
    trabalhar "$alvo" "$k" "${argumentos[@]}" &
    pids+=($!)
  done
  for k in "${pids[@]}"; do
    wait "$k" || estado=1
  done
  return "$estado"
}

if [ -n "$execucoes" ]; then
  echo "== fuzz: $execucoes runs per target over $trabalhadores worker(s), $paralelos target(s) at a time" >&2
else
  echo "== fuzz: $segundos s per target over $trabalhadores worker(s), $paralelos target(s) at a time" >&2
fi
nomes=()
em_curso=0
while read -r alvo utf16 dicionario pastas; do
  [ "$alvo" = json ] && continue
  if [ -n "$escolhidos" ] && ! [[ " $escolhidos " == *" $alvo "* ]]; then
    continue
  fi
  nomes+=("$alvo")
  (
    estado=0
    # shellcheck disable=SC2086
    rodar "$alvo" "$utf16" "$dicionario" $pastas || estado=$?
    echo "$estado" >"$trabalho/$alvo.status"
  ) &
  em_curso=$((em_curso + 1))
  if [ "$em_curso" -ge "$paralelos" ]; then
    wait -n || true
    em_curso=$((em_curso - 1))
  fi
done <"$alvos"
wait

# The sum over a target's workers of one final statistic; ? when a worker
# did not print it (it stopped on a crash).
somar() {
  local alvo=$1 chave=$2 log total=0 v
  for log in "$trabalho/$alvo".*.log; do
    v=$(sed -n "s/^stat::$chave: *//p" "$log")
    [ -z "$v" ] && { echo '?'; return; }
    total=$((total + v))
  done
  echo "$total"
}

falhou=0
for alvo in "${nomes[@]}"; do
  feitas=$(somar "$alvo" number_of_executed_units)
  por_segundo=$(somar "$alvo" average_exec_per_sec)
  novas=$(somar "$alvo" new_units_added)
  if [ "$(cat "$trabalho/$alvo.status")" = 0 ]; then
    echo "fuzz $alvo: $feitas runs ($por_segundo/s over $trabalhadores worker(s)), $novas new inputs, no crash"
  else
    falhou=1
    mkdir -p "build/fuzz/crashes/$alvo"
    cp "$trabalho/$alvo".* "build/fuzz/crashes/$alvo/" 2>/dev/null || true
    echo "fuzz $alvo: FAILED after $feitas runs; inputs and logs in build/fuzz/crashes/$alvo/"
    for log in "$trabalho/$alvo".*.log; do
      grep -E -A25 '^==[0-9]+==ERROR|check failed|runtime error|ALARM|Test unit written' "$log" \
        | head -60 || true
    done
  fi
done
exit "$falhou"
