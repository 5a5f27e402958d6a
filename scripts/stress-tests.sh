#!/usr/bin/env bash
# Builds the sanitizer build and runs the whole suite N times (default 5),
# twice as many tests at once as there are cores, while stress-ng keeps every
# core busy; prints what failed. Under `taskset -c 0,1 bash
# scripts/stress-tests.sh` everything runs on those two cores only.
#
#   bash scripts/stress-tests.sh [N [ctest options, e.g. -R '^netio\.']]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
shift || true
PALVO_TEST_BUILD_ONLY=1 bash scripts/test.sh
# Not needed by CI, so not among the project's dependencies.
if ! command -v stress-ng >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends stress-ng
fi

build=${PALVO_TEST_BUILD_DIR:-build-asan}
# intercept_tls_get_addr=0: as scripts/test.sh says.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# nproc counts the cores this process may use (taskset included).
cores=$(nproc)
stress-ng --cpu "$cores" --timeout 0 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT

log="$build/stress-tests.log"
echo "== $rounds rounds of the suite on $cores cores, -j $((2 * cores)), under stress-ng"
set +e
ctest --test-dir "$build" -j "$((2 * cores))" --timeout 600 --repeat until-fail:"$rounds" \
  --output-on-failure "$@" >"$log" 2>&1
status=$?
set -e
tail -n 3 "$log"
if [ "$status" -eq 0 ]; then
  echo "== every test passed $rounds times"
else
  echo "== failures (each test's output is in $log):"
  sed -n '/The following tests FAILED/,$p' "$log"
fi
exit "$status"
