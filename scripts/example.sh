#!/usr/bin/env bash
# Quick start, first command: installs what is missing, builds, and composes the
# query of the shipped monthly example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake --preset dev >/dev/null
cmake --build --preset dev --target qvconsulta -j"$(nproc)" >/dev/null
build/dev/tools/qvconsulta "${1:-examples/mensal.json}"
