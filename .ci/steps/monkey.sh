#!/usr/bin/env bash
# Monkey test: the sanitizer build of the real program on Xvfb under a real window manager
# (openbox), driven by random but plausible user actions for a few fixed seeds (.ci/monkey.py).
# Fails on a crash, a sanitizer report, a hang or a window left behind, and prints the seed and the
# action log. Replay one seed: MONKEY_SEEDS=3 .ci/steps/monkey.sh; more actions: MONKEY_ACTIONS=400.
# Before the seeds: Ctrl+V and a middle click into each help box, and the file dialogs with typed
# paths into a scratch home (fixtures that are corrupt, empty, too large, a folder, a FIFO).
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${QUORVEL_BINARY:-build-asan/app/quorvel}
[ -x "$program" ] || { echo "monkey.sh: $program is missing; build the sanitizer tree first"; exit 1; }

# The sanitizer settings of .ci/run when run on its own. On a real display the toolkit's keyboard
# library trips strict_string_checks without a fault; .ci/asan.supp names it.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:detect_leaks=1}"
case ":$ASAN_OPTIONS:" in
  *:suppressions=*) ;;
  *) ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$PWD/.ci/asan.supp" ;;
esac
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

xvfb_pid=""
wm_pid=""
logs=$(mktemp -d)
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$logs"
}
trap cleanup EXIT

# Xvfb picks a free display number itself unless MONKEY_DISPLAY=N takes display :N; it and
# openbox (its packaged configuration: frames with close boxes, alt+F4, focus on new windows) are
# started patiently (.ci/x-session.sh).
. .ci/x-session.sh
start_xvfb "${MONKEY_DISPLAY:-}" || { echo "monkey.sh: Xvfb did not start"; exit 1; }
start_openbox --sm-disable || { echo "monkey.sh: openbox did not start"; exit 1; }

MONKEY_LOGS=$logs python3 .ci/monkey.py "$program"
