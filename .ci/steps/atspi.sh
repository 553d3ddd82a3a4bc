#!/usr/bin/env bash
# The program as a screen reader sees it through AT-SPI on a real X server: a private D-Bus
# session with the accessibility bus, the program with Qt's AT-SPI bridge on, and .ci/atspi.py
# looking at the controls and pressing Continue, then Exit. The program must end with code 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${QUORVEL_BINARY:-${BUILD:-build}/app/quorvel}
[ -x "$program" ] || { echo "atspi.sh: $program is missing; build first"; exit 1; }
if [ -z "${QUORVEL_ATSPI_SESSION:-}" ]; then
  QUORVEL_ATSPI_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
fi

xvfb_pid=""
app_pid=""
log=$(mktemp)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT
fail() { echo "atspi.sh: $*"; echo "--- program output:"; cat "$log"; exit 1; }

wm_pid=""
. .ci/x-session.sh
start_xvfb || fail "Xvfb did not start"

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$log" 2>&1 &
app_pid=$!
/usr/bin/python3 .ci/atspi.py || fail "the AT-SPI check failed"
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Exit pressed through AT-SPI did not end the program"
code=0
wait "$app_pid" || code=$?
app_pid=""
[ "$code" -eq 0 ] || fail "the program ended with code $code"
echo "atspi.sh: passed"
