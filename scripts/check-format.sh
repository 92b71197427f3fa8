#!/usr/bin/env bash
# Fails when a C or C++ file of the tree differs from what clang-format 14 makes of it, naming the
# files; `clang-format-14 -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r file; do
  clang-format-14 "$file" | cmp -s - "$file" || unformatted+=("$file")
done < <(git ls-files '*.cpp' '*.h' '*.c')
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'Not formatted with clang-format 14 (clang-format-14 -i FILE):\n' >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
