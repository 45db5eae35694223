#!/usr/bin/env bash
# Quick start, second command: installs what is missing, builds every
# configuration the suite covers and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)

run_preset() {
  local preset=$1
  echo "== $preset: configure and build" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" >/dev/null
  echo "== $preset: test" >&2
  ctest --preset "$preset" -j"$jobs"
}

# A private PostgreSQL cluster for the database tests of both runs; it is
# stopped and removed when this script ends, however it ends.
source scripts/pg.sh

run_preset asan

# The 32-bit Windows build: its tests run under Wine, in a throwaway prefix
# with a server that stays up for the whole run.
source scripts/wine.sh
wine_env_start
run_preset mingw32-wine
wine_env_stop

run_preset dev
