#!/usr/bin/env bash
# Blesses the expected outputs: every test labelled "abencoar" writes what the
# current build does into its expected file instead of comparing with it (the
# command-line cases of tests/cli/casos, the golden queries of tests/golden,
# the examples of --explain in docs/diagnostics.md and of run in
# docs/tool.md, the field reference docs/fields.md, the Integer and Boolean
# members of the parameter texts given whole). Then `git diff` shows what
# changed; review it before committing.
#
#   scripts/abencoar.sh [PRESET]    (default: dev, built first)
#
# The examples of run need PostgreSQL: the run goes through
# scripts/pg.sh. A case kept as a line of tests/cli/CMakeLists.txt is not
# rewritten: its test fails and says what to write there.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)" >/dev/null
# The parameter texts first, so that the outputs are those of the whole texts.
QVCONSULTA_ABENCOAR=1 ctest --preset "$preset" -R '^Exemplos\.TextosCompletos$' --output-on-failure
QVCONSULTA_ABENCOAR=1 scripts/pg.sh ctest --preset "$preset" -L abencoar -j"$(nproc)" \
  --output-on-failure
git status --short
