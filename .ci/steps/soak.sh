#!/usr/bin/env bash
# Soak: Back-and-Submit cycles and animation ticks through the real pages, headless, failing when
# the resident memory grows after warm-up. A bounded run here (SOAK_CYCLES, SOAK_TICKS); the
# program's defaults are 10000 cycles and 100000 ticks.
set -euo pipefail
cd "$(dirname "$0")/../.."

cycles="${SOAK_CYCLES:-1000}"
ticks="${SOAK_TICKS:-10000}"
# The normal build: memory figures of a sanitized build would measure the sanitizer.
cmake --build build --target quorvel_soak -j"$(nproc)"
QT_QPA_PLATFORM=offscreen timeout 600 build/tools/soak/quorvel_soak "$cycles" "$ticks"
