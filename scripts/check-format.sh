#!/usr/bin/env bash
# Fails, listing them, when a tracked C or C++ file differs from what the
# checked-in .clang-format makes of it. `scripts/check-format.sh --fix`
# rewrites those files instead. PALVO_FORMAT_ROOT checks another work tree
# (the script's own test).
set -euo pipefail
cd "${PALVO_FORMAT_ROOT:-$(dirname "$0")/..}"
fix=0
[[ "${1:-}" == --fix ]] && fix=1
tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null; then
  echo "check-format: $tool is not installed" >&2
  exit 2
fi
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
# One clang-format run per batch of files; each file that would change is
# named in its diagnostics.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 64 -P "$(nproc)" "$tool" --style=file --dry-run -Werror 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format.*$/\1/p' | sort -u)
if ((${#bad[@]} == 0)); then
  exit 0
fi
if ((fix)); then
  "$tool" --style=file -i "${bad[@]}"
  printf 'formatted %s\n' "${bad[@]}"
  exit 0
fi
echo "These files differ from .clang-format (scripts/check-format.sh --fix formats them):" >&2
printf '  %s\n' "${bad[@]}" >&2
exit 1
