#!/usr/bin/env bash
# The real program on a real X server: the title page maps at the top-left corner under its own
# name, Continue opens the input page, Escape there ends the program with code 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${QUORVEL_BINARY:-${BUILD:-build}/app/quorvel}
[ -x "$program" ] || { echo "smoke.sh: $program is missing; build first"; exit 1; }

title="Animation of Stephenson III Six-bar Linkages"
input="Dimensions of Stephenson III Six-bar Linkages"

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
fail() { echo "smoke.sh: $*"; echo "--- program output:"; cat "$log"; exit 1; }

# A display number nobody holds.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $display"

# Waits up to $2 seconds for a visible window named exactly $1 and prints its id.
wait_for_window() {
  local id=""
  for _ in $(seq $(( $2 * 10 ))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Prints "x y width height" of a window as xwininfo reports it.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 &
app_pid=$!

title_id=$(wait_for_window "$title" 20) || fail "the title page did not appear"
read -r x y width height <<<"$(geometry "$title_id")"
[ "$x" = 0 ] && [ "$y" = 0 ] || fail "the title page is at $x,$y, not at the top-left corner"
echo "smoke.sh: title page mapped at 0,0, ${width}x${height}"

# Continue sits at 217,93 dialog units and is 150 x 40 pixels; the page is 314 x 253 units, so
# its size gives the pixels per unit.
cx=$(( 217 * width / 314 + 75 ))
cy=$(( 93 * height / 253 + 20 ))
xdotool mousemove --window "$title_id" "$cx" "$cy" click 1

input_id=$(wait_for_window "$input" 20) || fail "Continue did not open the input page"
if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then fail "the title page is still shown"; fi
echo "smoke.sh: Continue opened the input page"

xdotool windowfocus --sync "$input_id" 2>/dev/null || true
xdotool key --clearmodifiers Escape

code=""
for _ in $(seq 150); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    set +e; wait "$app_pid"; code=$?; set -e
    break
  fi
  sleep 0.1
done
[ -n "$code" ] || fail "the program did not end after Escape on the input page"
app_pid=""
[ "$code" = 0 ] || fail "the program ended with code $code"
echo "smoke.sh: Escape on the input page ended the program with code 0"
