#!/usr/bin/env bash
# The whole test suite again on a German desktop, where the decimal separator is a comma: the
# dimension fields must still show "0.5" and refuse "0,5" (tests/reliability checks exactly that).
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "the de_DE.UTF-8 locale is missing (.ci/run generates it)" >&2
  exit 1
fi
LC_ALL=de_DE.UTF-8 ctest --test-dir build --output-on-failure -j"$(nproc)"
