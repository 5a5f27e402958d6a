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
# Release (build-bench), runs each of them, the GUI's too (on Qt's offscreen
# platform; every one measures our path beside a peer in the same run, or
# gives absolute figures), and prints one table of every row with its goal
# and whether it was met. PALVO_BENCH_CPUS pins them (a taskset list).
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
  # The benchmarks in a build of their own: Release at -O2, no debug checks,
  # the GUI's included; the test probe lets the start-up benchmarks see the
  # windows, and the test mode of PerformanceTest.txt stays off.
  bench_build=${PALVO_BENCH_BUILD_DIR:-build-bench}
  cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALVO_GUI_PROBE=ON -DPALVO_TEST_MODE=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
  cmake --build "$bench_build"
  table="$(mktemp "${TMPDIR:-/tmp}/palvo-bench-XXXXXX")"
  trap 'rm -f "$table"' EXIT
  pin=()
  [[ -n "${PALVO_BENCH_CPUS:-}" ]] && pin=(taskset -c "$PALVO_BENCH_CPUS")
  status=0
  # What the programs write to standard error (the application's log lines
  # among it) goes to a file of each, beside the build.
  logs="$bench_build/bench-logs"
  mkdir -p "$logs"
  for bench in "$bench_build"/bin/bench_*; do
    [[ -x "$bench" ]] || continue
    name=$(basename "$bench")
    echo "== $name"
    rows_before=$(wc -l <"$table")
    if ! QT_QPA_PLATFORM=offscreen PALVO_BENCH_TABLE="$table" "${pin[@]}" "$bench" 2>"$logs/$name.log"; then
      echo "$name failed; its standard error is in $logs/$name.log"
      status=1
    fi
    # A program that wrote no row measured nothing the table can show.
    if [[ $(wc -l <"$table") == "$rows_before" ]]; then
      printf '%s\t(no rows written)\t-\t-\t0\t0\t0\t0\t>=\t0\t1\n' "$name" >>"$table"
      status=1
    fi
  done
  echo
  echo "== every row: ours/peer (above 1 ours is faster) or our own figure, against its goal"
  awk -F'\t' '
    function show(value, unit, ratio) {
      return ratio ? sprintf("%.2fx", value) : sprintf("%.4g %s", value, unit)
    }
    {
      ratio = $3 != "-"
      verdict = $11 == 1 ? "FAILED" : (($9 == ">=" && $7 >= $8) || ($9 == "<=" && $7 <= $8)) ? "met" : "missed"
      count[verdict]++
      printf "%-19s %-46s %-30s %14s  %-2s %-14s %s\n", $1, $2, $3, show($7, $4, ratio), $9,
             show($8, $4, ratio), verdict
    }
    END {
      printf "\n%d rows: %d met, %d missed, %d failed\n", NR, count["met"], count["missed"], count["FAILED"]
    }' "$table"
  echo "(load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores${PALVO_BENCH_CPUS:+; pinned to $PALVO_BENCH_CPUS})"
  exit "$status"
fi
