#!/usr/bin/env bash
# Formats every C++ file of the tree with the repository's .clang-format.
# With --check it changes nothing: it lists the files that differ and fails
# when there is one (the test script runs it so).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = "--check" ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
      echo "format: $f differs from .clang-format (run scripts/format.sh)"
      bad=$((bad + 1))
    fi
  done
  if [ "$bad" -ne 0 ]; then
    echo "format: $bad files to format"
    exit 1
  fi
  echo "format: every file is formatted"
else
  clang-format -i "${files[@]}"
fi
