#!/usr/bin/env bash
# One style for the whole tree: every C++ file that git tracks must be exactly what clang-format
# makes of it with the .clang-format at the top. Prints the files that differ and fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v clang-format >/dev/null || { echo "format.sh: clang-format is not installed"; exit 1; }
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
unformatted=()
for source in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$source" >/dev/null 2>&1; then
    unformatted+=("$source")
  fi
done
if [ "${#unformatted[@]}" -ne 0 ]; then
  echo "format.sh: not formatted as .clang-format says (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "format.sh: all ${#sources[@]} C++ files are formatted"
