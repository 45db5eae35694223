#!/usr/bin/env bash
# Quick start, second command: installs what is missing, builds every
# configuration the suite covers and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
# Free Pascal for 32-bit Windows, for the Pascal host of the mingw32-wine run.
scripts/fpc.sh

# Everything below runs inside one private PostgreSQL cluster for the database
# tests of both runs (scripts/pg.sh, Debian's pg_virtualenv), removed when the
# script ends, however it ends. A QVCONSULTA_PGHOST already set names a server
# of the caller's instead.
if [ -z "${QVCONSULTA_PGHOST:-}" ]; then
  exec scripts/pg.sh bash scripts/test.sh "$@"
fi
jobs=$(nproc)

build_preset() {
  local preset=$1
  echo "== $preset: configure and build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" >/dev/null
}

run_preset() {
  local preset=$1
  build_preset "$preset"
  echo "== $preset: test" >&2
  ctest --preset "$preset" -j"$jobs"
}

run_preset asan

# The Windows builds, 32-bit and 64-bit: their tests run under Wine, in one
# throwaway prefix with a server that stays up for both runs. The prefix is
# made with wine64 installed, so it runs programs of both kinds. Their test
# presets run a failed test once more: about one full run in twelve has a
# Wine process die of SIGSEGV on its way out, after its test has passed.
source scripts/wine.sh
wine_env_start
run_preset mingw32-wine
run_preset mingw64-wine
wine_env_stop

# The 32-bit x86 code as the 32-bit Windows module runs it, natively (i686
# Linux, gcc -m32): its benchmarks briefly, each checking its own text, as
# the dev run's bench.smoke runs the 64-bit ones (the paired run at the end
# has the paired driver on 32 bits, pareado.diferencial_32). No timing is
# judged.
build_preset bench32
echo "== bench32: the benchmarks, briefly" >&2
bench32_log=build/bench32/smoke.log
if ! build/bench32/bench/qvconsulta_benchmark --qvconsulta_pequeno --benchmark_min_time=0.001 \
    >"$bench32_log" 2>&1; then
  tail -n 40 "$bench32_log" >&2
  echo "bench32: a benchmark stopped with an error (full log: $bench32_log)" >&2
  exit 1
fi

# The concurrency tests under ThreadSanitizer.
run_preset tsan

# Every libFuzzer target for a bounded time (QVCONSULTA_FUZZ_SECONDS each).
scripts/fuzz.sh

# The Linux host test once under Valgrind's memcheck. The test replaces
# operator new to fail allocations on demand: memcheck must leave the
# program's own operator new in place (nouserintercepts) and watch malloc.
build_preset dev
echo "== valgrind: the Linux host test" >&2
valgrind_log=build/dev/valgrind-abi.log
if ! valgrind --error-exitcode=1 --leak-check=full --quiet \
    --soname-synonyms=somalloc=nouserintercepts \
    build/dev/tests/abi/qvconsulta_abi_tests >"$valgrind_log" 2>&1; then
  tail -n 60 "$valgrind_log" >&2
  echo "valgrind: the host test failed or leaked (full log: $valgrind_log)" >&2
  exit 1
fi

# clang-tidy with the repository's .clang-tidy over every file the dev build
# compiles; a finding fails the run.
echo "== clang-tidy" >&2
tidy_log=build/dev/clang-tidy.log
if ! run-clang-tidy -p build/dev -quiet -j"$jobs" >"$tidy_log" 2>&1; then
  grep -E -A6 'warning:|error:' "$tidy_log" | head -n 60 >&2
  echo "clang-tidy: findings (full log: $tidy_log)" >&2
  exit 1
fi

# The API reference: a Doxygen warning fails it.
echo "== docs: the API reference" >&2
cmake --build --preset dev --target docs >/dev/null

run_preset dev

# The paired tests: this tree's library against the base revision's
# (bench/pareado/BASE), their behaviour over the corpora and a short timing.
echo "== pareado: the paired tests against bench/pareado/BASE" >&2
ctest --preset pareado -j"$jobs"
