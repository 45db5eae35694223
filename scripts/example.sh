#!/usr/bin/env bash
# Quick start, first command: installs what is missing, builds, and composes the
# query of the shipped monthly example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release --target qvconsulta -j"$(nproc)" >/dev/null
build/release/tools/qvconsulta "${1:-examples/mensal.json}"
