#!/usr/bin/env bash
# Runs every libFuzzer target (the fuzz preset) for a bounded time, from its
# checked-in corpus into a temporary working corpus, so that the corpus in
# the repository never grows here. Fails when a target finds a crash, a leak
# or a hang; the inputs that did are kept in build/fuzz/crashes/<target>/,
# to become regression inputs in fuzz/corpus/<target>/.
#
#   QVCONSULTA_FUZZ_SECONDS  seconds per target (default 60)
#   QVCONSULTA_FUZZ_JOBS     targets run at the same time (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${QVCONSULTA_FUZZ_SECONDS:-60}
paralelos=${QVCONSULTA_FUZZ_JOBS:-$(nproc)}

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

rodar() {
  local alvo=$1 utf16=$2
  shift 2
  local sementes=("$@")
  [ "$utf16" = 1 ] && sementes+=("$trabalho/sementes-utf16")
  mkdir -p "$trabalho/$alvo"
  # Inputs up to 8 KiB (4096 code units): the large seeds still count, cut
  # to that size; their full size is what the replay tests run.
  "$bin/qvconsulta_fuzz_$alvo" -max_total_time="$segundos" -max_len=8192 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$trabalho/$alvo." \
    "$trabalho/$alvo" "${sementes[@]}" >"$trabalho/$alvo.log" 2>&1
}

echo "== fuzz: $segundos s per target, $paralelos at a time" >&2
nomes=()
em_curso=0
while read -r alvo utf16 pastas; do
  [ "$alvo" = json ] && continue
  nomes+=("$alvo")
  (
    estado=0
    # shellcheck disable=SC2086
    rodar "$alvo" "$utf16" $pastas || estado=$?
    echo "$estado" >"$trabalho/$alvo.status"
  ) &
  em_curso=$((em_curso + 1))
  if [ "$em_curso" -ge "$paralelos" ]; then
    wait -n || true
    em_curso=$((em_curso - 1))
  fi
done <"$alvos"
wait

falhou=0
for alvo in "${nomes[@]}"; do
  log=$trabalho/$alvo.log
  execucoes=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  por_segundo=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  novas=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  if [ "$(cat "$trabalho/$alvo.status")" = 0 ]; then
    echo "fuzz $alvo: ${execucoes:-?} runs (${por_segundo:-?}/s), ${novas:-?} new inputs, no crash"
  else
    falhou=1
    mkdir -p "build/fuzz/crashes/$alvo"
    cp "$trabalho/$alvo".* "build/fuzz/crashes/$alvo/" 2>/dev/null || true
    echo "fuzz $alvo: FAILED after ${execucoes:-?} runs; inputs and log in build/fuzz/crashes/$alvo/"
    grep -E -A25 '^==[0-9]+==ERROR|check failed|runtime error|ALARM|Test unit written' "$log" \
      | head -60 || tail -40 "$log"
  fi
done
exit "$falhou"
