#!/usr/bin/env bash
# Checks the project's C++ files (src, tests, tools, bench, fuzz) against
# .clang-format: lists every file clang-format would change and fails if any.
#   bash scripts/check-format.sh          check
#   bash scripts/check-format.sh --apply  rewrite the files in place
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
                                  'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${1:-}" = "--apply" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format -i --style=file
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "check-format: $f differs from .clang-format"
    bad=1
  fi
done
if [ "$bad" -ne 0 ]; then
  echo "check-format: run 'bash scripts/check-format.sh --apply' to rewrite them"
fi
exit "$bad"
