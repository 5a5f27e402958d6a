#!/usr/bin/env bash
# Installs the dependencies, builds everything (release) and runs what can run
# today: the benchmark programs of the module runtime.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${PALVO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
shopt -s nullglob
for bench in "$build"/bin/bench_*; do
  echo "== $(basename "$bench")"
  "$bench" --benchmark_min_time=0.05
done
