#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over every target, shared libraries included)
# and runs the fuzz targets in parallel, each with its seed corpus and
# dictionary, for the given minutes; then prints each target's executions,
# coverage and crash files.
#
#   scripts/fuzz.sh [minutes] [target...]     (default: 10 minutes, every target)
#   scripts/fuzz.sh 10 fuzz_xml_document
#
# New inputs go to build-fuzz/fuzz/<target>/corpus, crash files and the log
# to build-fuzz/fuzz/<target>/; the checked-in seed corpora stay as they are.
# The exit status is 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=10
if (($#)) && [[ $1 =~ ^[0-9]+$ ]]; then
  minutes=$1
  shift
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("$name")
  done
fi

bash scripts/install-deps.sh
build=${PALVO_FUZZ_BUILD_DIR:-build-fuzz}
# -O1 keeps the checks of debug builds and runs several times faster than -O0.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPALVO_FUZZ=ON >/dev/null
cmake --build "$build" --target "${targets[@]}"

# intercept_tls_get_addr=0: as scripts/test.sh says.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
runs="$build/fuzz"
for target in "${targets[@]}"; do
  out="$runs/$target"
  rm -rf "$out/crashes"
  mkdir -p "$out/corpus" "$out/crashes"
  dict=tests/fuzz/${target#fuzz_}.dict
  options=(-max_total_time=$((minutes * 60)) -timeout=60 -rss_limit_mb=4096 -print_final_stats=1
           -artifact_prefix="$out/crashes/")
  [[ -f $dict ]] && options+=(-dict="$dict")
  echo "fuzzing $target for $minutes minutes (log: $out/log)"
  "$build/tests/$target" "${options[@]}" "$out/corpus" "tests/fuzz/corpus/${target#fuzz_}" >"$out/log" 2>&1 &
done
wait || true

status=0
printf '\n%-22s %14s %10s %10s %8s  %s\n' target executions coverage features corpus "crash files"
for target in "${targets[@]}"; do
  out="$runs/$target"
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$out/log" | grep -o 'cov: [0-9]*.*' | tail -1 || true)
  coverage=$(sed -n 's/^cov: \([0-9]*\).*/\1/p' <<<"$last")
  features=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(find "$out/corpus" -type f | wc -l)
  crashes=$(find "$out/crashes" -type f | sort | tr '\n' ' ')
  [[ -n $crashes || -z $executions ]] && status=1
  printf '%-22s %14s %10s %10s %8s  %s\n' "$target" "${executions:-none}" "${coverage:--}" "${features:--}" \
    "$corpus" "${crashes:-none}"
done
exit $status
