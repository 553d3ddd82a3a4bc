#!/usr/bin/env bash
# The committed resources are exactly what the generator writes: regenerate them into a scratch
# folder and compare byte for byte, so a change to the drawing code cannot leave stale images or
# a stale clip behind.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
generator="$build/tools/resgen/quorvel_resgen"
[ -x "$generator" ] || { echo "resources.sh: $generator is missing; build first"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen "$generator" "$scratch" >/dev/null
status=0
for folder in images icons clip; do
  if ! diff -rq "resources/$folder" "$scratch/$folder"; then
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  echo "resources.sh: resources/ differs from the generator's output;"
  echo "  run 'cmake --build build --target generate_resources' and commit resources/"
  exit 1
fi
echo "resources.sh: the committed resources are the generator's output"
