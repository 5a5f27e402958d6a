#!/usr/bin/env bash
# Installs the dependencies, builds everything (release) and runs what can run
# today: two headless clients (palvo-driver) that log in to the loopback
# stand-in of the service and see each other. PALVO_RUN_BENCH=1 also builds
# the benchmark programs in Release (build-bench), runs each (every one
# measures our path beside a peer in the same run) and prints the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${PALVO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

bash tests/e2e/two-clients-demo.sh "$build"

if [[ "${PALVO_RUN_BENCH:-0}" == 1 ]]; then
  # The benchmarks in a build of their own: Release at -O2, no debug checks.
  bench_build=${PALVO_BENCH_BUILD_DIR:-build-bench}
  cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALVO_GUI=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
  cmake --build "$bench_build"
  table="$(mktemp "${TMPDIR:-/tmp}/palvo-bench-XXXXXX")"
  trap 'rm -f "$table"' EXIT
  status=0
  for bench in bench_media bench_bus bench_pool bench_param_xml bench_mediolo bench_login bench_chat; do
    [[ -x "$bench_build/bin/$bench" ]] || continue
    echo "== $bench"
    PALVO_BENCH_TABLE="$table" "$bench_build/bin/$bench" || status=1
  done
  echo
  echo "== every ratio (ours/peer, median of the pairs; above 1 ours is faster)"
  awk -F'\t' '$7 != "-" {
      verdict = $10 == 1 ? "FAILED" : ($8 > 0 ? ($7 >= $8 ? "met" : "missed") : "")
      goal = $8 > 0 ? sprintf("%.2f", $8) : "-"
      printf "%-34s %-28s %7s  goal %-5s %s\n", $2, $3, $7, goal, verdict
    }
    $7 == "-" { printf "%-34s %s: %s ms, driver peak %s MB\n", "login", $2, $5, $6 }' "$table"
  echo "(load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
  exit "$status"
fi
