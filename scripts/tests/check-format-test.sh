#!/usr/bin/env bash
# The format check names a tracked file that .clang-format would change, and
# only that one; --fix mends it and the check passes again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/../.clang-format" "$work/"
cd "$work"
git init -q .
printf 'int f(int x) { return x + 1; }\n' > good.cpp
printf 'int   g( int y ){return y;}\n' > bad.cpp
printf 'int   untracked;\n' > untracked.cpp
git add .clang-format good.cpp bad.cpp

fail() { echo "check-format-test: $*" >&2; exit 1; }

if out=$(PALVO_FORMAT_ROOT="$work" bash "$here/check-format.sh" 2>&1); then
  fail "a badly formatted file passed"
fi
grep -q '  bad.cpp$' <<<"$out" || fail "bad.cpp is not listed: $out"
! grep -q 'good.cpp\|untracked.cpp' <<<"$out" || fail "a file that needs no change is listed: $out"

PALVO_FORMAT_ROOT="$work" bash "$here/check-format.sh" --fix >/dev/null
PALVO_FORMAT_ROOT="$work" bash "$here/check-format.sh" || fail "the check fails after --fix"
grep -q 'int g(int y) { return y; }' bad.cpp || fail "--fix left bad.cpp as: $(cat bad.cpp)"
echo "check-format-test: ok"
