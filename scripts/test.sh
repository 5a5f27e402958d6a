#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors) and runs every test
# (PALVO_TEST_BUILD_ONLY=1: builds only; PALVO_BUILD_JOBS: compiles at once;
# PALVO_TEST_JOBS: tests at once).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every tracked C and C++ file as .clang-format lays it out; the list of those
# that are not comes first, before a long build.
bash scripts/check-format.sh

build=${PALVO_TEST_BUILD_DIR:-build-asan}
# clang compiles the sanitizer build in about half the processor time GCC
# takes, with the same checks. CC and CXX only choose the compiler of a new
# build folder: one configured before keeps its own (set CC=gcc CXX=g++ for
# GCC in a new one).
export CC=${CC:-clang} CXX=${CXX:-clang++}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPALVO_SANITIZE=ON -DPALVO_WERROR=ON -DPALVO_TEST_MODE=ON -DPALVO_GUI_PROBE=ON
# One compile per core: ninja's default (two more) made the compilers
# contend for the caches, and a cold build on two cores took an eighth longer.
# The compilers' malloc asks for transparent huge pages (where the kernel
# gives them on request): a seventh of the page faults and fewer TLB misses
# took a twentieth off a cold build's processor time.
GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 \
  cmake --build "$build" -j "${PALVO_BUILD_JOBS:-$(nproc)}"
[[ "${PALVO_TEST_BUILD_ONLY:-0}" == 1 ]] && exit 0
# intercept_tls_get_addr=0: clang 14's sanitizer runtime takes a thread's
# dynamic TLS block for one of glibc 2.19's when its address happens to lie
# 16 bytes into a page, and reads a bogus range from before it; the leak
# check's tracer then dies at the program's end, failing a test that passed.
# Those blocks are heap blocks that the thread's own TLS points to, so the
# leak check still follows what they hold.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Many tests spend most of their time waiting on peers, child processes and
# timers: twice as many at once as there are cores keeps the cores busy
# (PALVO_TEST_JOBS overrides).
ctest --test-dir "$build" --output-on-failure -j "${PALVO_TEST_JOBS:-$((2 * $(nproc)))}" --timeout 300
