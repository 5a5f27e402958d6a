#!/usr/bin/env bash
# Installs the dependencies, builds everything (release) and runs what can run
# today: two headless clients (palvo-driver) that log in to the loopback
# stand-in of the service and see each other. PALVO_RUN_BENCH=1 also runs the
# benchmark programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${PALVO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

bash tests/e2e/two-clients-demo.sh "$build"

if [[ "${PALVO_RUN_BENCH:-0}" == 1 ]]; then
  shopt -s nullglob
  for bench in "$build"/bin/bench_*; do
    echo "== $(basename "$bench")"
    "$bench" --benchmark_min_time=0.05
  done
fi
