#!/usr/bin/env bash
# The committed screenshots are exactly what the screenshot tool writes: take them afresh into a
# scratch folder, as the `screenshots` target does into docs/, and compare byte for byte, so a
# change to a page cannot leave a stale picture in the README.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
tool="$build/tools/screenshots/quorvel_screenshots"
[ -x "$tool" ] || { echo "screenshots.sh: $tool is missing; build first"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The same two runs as the target: every page at ratio 1, the animation page again at ratio 2.
QT_QPA_PLATFORM=offscreen "$tool" "$scratch" >/dev/null
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$tool" "$scratch" animation >/dev/null
status=0
for shot in docs/*.png; do
  if ! cmp -s "$shot" "$scratch/$(basename "$shot")"; then
    echo "screenshots.sh: $shot differs from a fresh run"
    status=1
  fi
done
for shot in "$scratch"/*.png; do
  [ -e "docs/$(basename "$shot")" ] || { echo "screenshots.sh: docs/$(basename "$shot") is not committed"; status=1; }
done
if [ "$status" -ne 0 ]; then
  echo "  run 'cmake --build build --target screenshots' and commit docs/"
  exit 1
fi
echo "screenshots.sh: the committed screenshots are the tool's output"
