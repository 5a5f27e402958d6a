#!/usr/bin/env bash
# Measures what CI costs on a small machine: a fresh build folder, two cores,
# no compiler cache, then exactly what .ci/run does (scripts/test.sh). Prints
# the build and test seconds, the slowest compile units and links (from
# ninja's log) and the slowest tests (from ctest's output).
#
#   PALVO_BUDGET_CPUS   the cores to run on (taskset list; default: the last two)
#   PALVO_BUDGET_DIR    the build folder, emptied first (default: build-budget)
set -euo pipefail
cd "$(dirname "$0")/.."

last=$(($(nproc --all) - 1))
cpus=${PALVO_BUDGET_CPUS:-$((last - 1)),$last}
build=${PALVO_BUDGET_DIR:-build-budget}
case "$build" in
  "" | / | . | ..) echo "ci-budget: refusing build folder '$build'" >&2; exit 2 ;;
esac
# The packages are there before the clock starts (lld, GNU time among them).
bash scripts/install-deps.sh
rm -rf "$build"
mkdir -p "$build"
log=$build/ci-run.log

echo "ci-budget: cores $cpus, build folder $build, compiler cache off"
echo "ci-budget: load before: $(uptime)"
start=$(date +%s.%N)
status=0
# GNU time's figures: processor seconds are what a busy machine distorts least.
CCACHE_DISABLE=1 PALVO_TEST_BUILD_DIR=$build /usr/bin/time -o "$build/ci-run.time" -f "%U %S" \
  taskset -c "$cpus" bash .ci/run >"$log" 2>&1 || status=$?
end=$(date +%s.%N)
echo "ci-budget: load after: $(uptime)"

# ctest's own figure for the test phase; the rest is configure and build.
total=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
tests=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log" | tail -1)
tests=${tests:-0}
build_s=$(awk -v t="$total" -v x="$tests" 'BEGIN { printf "%.0f", t - x }')
# .ninja_log (v5): start ms, end ms, mtime, output, hash; one line per
# output, so a step with several outputs (a link and its suite list, moc's
# stamp and unit) has several lines with the same start, end and hash.
steps_log() {
  awk '!/^#/ && !seen[$1 " " $2 " " $5]++' "$build/.ninja_log"
}
steps=$(steps_log 2>/dev/null | awk 'END { print NR }' || echo 0)
summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1 || true)

# GNU time puts a line of its own first when the command failed.
cpu=$(tail -1 "$build/ci-run.time" 2>/dev/null | awk '{ printf "%.0f s user, %.0f s system", $1, $2 }' || true)

echo
echo "total ${total} s: configure and build ${build_s} s (${steps} steps), tests ${tests%.*} s"
echo "processor time: ${cpu:-unknown}"
echo "compiler: $(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
echo "${summary:-no test summary (see $log)}"

# sed, not head, takes the first lines: it reads to the end, so that sort
# never dies of a closed pipe (pipefail would end the script there).
slowest_steps() {
  steps_log | awk -v pat="$1" '$4 ~ pat { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' |
    sort -rn | sed -n "1,$2p"
}
if [[ -f $build/.ninja_log ]]; then
  echo
  echo "slowest compile units:"
  slowest_steps '\\.(o|gch|pch)$' 10
  echo
  echo "slowest links:"
  slowest_steps '(\\.so|/bin/[^/.]+|/tests/[^/.]+|_test)$' 5
  # By kind: compiling (precompiled headers, .gch of GCC and .pch of clang,
  # among them), moc, links (a test program's link includes the listing of
  # its suites), the rest (generators, copies, static archives).
  steps_log | awk '
    { t = ($2 - $1) / 1000; o = $4
      if (o ~ /\.(o|gch|pch)$/) k = "compiling"
      else if (o ~ /_autogen\//) k = "moc"
      else if (o ~ /\.so$|^(bin|tests|tools)\/[^\/.]+$/) k = "links"
      else k = "other"
      s[k] += t; n[k]++ }
    END { printf "\nsummed step time:"
          for (k in s) printf " %s %.0f s (%d steps);", k, s[k], n[k]
          printf "\n" }'
fi

# ctest prints "  N/M Test  #K: name ....   Passed   12.34 sec" per test.
echo
echo "slowest tests:"
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) \.*[^0-9]* \([0-9.]*\) sec$/\2 \1/p' "$log" |
  sort -rn | sed -n 1,10p | awk '{ printf "%8.2f s  %s\n", $1, $2 }'

if ((status != 0)); then
  echo
  echo "ci-budget: .ci/run failed (exit $status); the last lines of $log:"
  tail -30 "$log"
fi
exit "$status"
