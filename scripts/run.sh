#!/usr/bin/env bash
# Installs the dependencies, builds everything (release) and runs the GUI
# demo (tests/demo/gui-demo.sh): the real program build/bin/Palvo, logged in
# by itself as alice to the loopback stand-in of the service (her main
# window shows after the login), with bob online in a headless client. With
# DISPLAY (X11, or XWayland on a Wayland desktop) the program shows on that
# display until its tray menu's "Exit" or Ctrl+C;
# without DISPLAY (a server, a container) the same demo runs under xvfb-run
# in check mode and leaves a screenshot. tests/e2e/two-clients-demo.sh is the
# headless demo. PALVO_RUN_BENCH=1 instead builds the benchmark programs in
# Release (build-bench), runs each (every one measures our path beside a
# peer in the same run, or prints its absolute figures) and prints the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

if [[ "${PALVO_RUN_BENCH:-0}" != 1 ]]; then
  build=${PALVO_BUILD_DIR:-build}
  # The test probe lets the check mode see the login; the test mode of
  # PerformanceTest.txt stays off here.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALVO_GUI_PROBE=ON -DPALVO_TEST_MODE=OFF
  cmake --build "$build"
  if [[ -n "${DISPLAY:-}" ]]; then
    bash tests/demo/gui-demo.sh "$build"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
      env PALVO_DEMO_CHECK=1 bash tests/demo/gui-demo.sh "$build"
    echo
    echo "No DISPLAY here: the demo ran on a virtual screen; its screenshot is"
    echo "  $(cd "$build" && pwd)/screenshots/demo/gui-demo.png"
    echo "On a desktop the same command shows the live program."
  fi
  exit 0
fi

if [[ "${PALVO_RUN_BENCH:-0}" == 1 ]]; then
  # The benchmarks in a build of their own: Release at -O2, no debug checks.
  bench_build=${PALVO_BENCH_BUILD_DIR:-build-bench}
  cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALVO_GUI=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
  cmake --build "$bench_build"
  table="$(mktemp "${TMPDIR:-/tmp}/palvo-bench-XXXXXX")"
  trap 'rm -f "$table"' EXIT
  status=0
  for bench in bench_media bench_bus bench_pool bench_param_xml bench_avatars bench_mediolo bench_video bench_video_net bench_login bench_chat bench_tickora; do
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
