#!/usr/bin/env bash
# The real program on a real X server with a real window manager (openbox, which draws 1-pixel
# borders and a 20-pixel caption), run from a copy under another name: the title page's frame maps
# at the top-left corner, the About box (Shift+F10, then About) and the help page (F1) are centred
# over it as whole windows and held on screen, Continue opens the input page, a word in a field
# and Enter bring up "Please enter a number." captioned with the copy's name, and Escape ends the
# program with code 0.
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${QUORVEL_BINARY:-${BUILD:-build}/app/quorvel}
[ -x "$program" ] || { echo "smoke.sh: $program is missing; build first"; exit 1; }

title="Animation of Stephenson III Six-bar Linkages"
input="Dimensions of Stephenson III Six-bar Linkages"

xvfb_pid=""
wm_pid=""
app_pid=""
log=$(mktemp)
copies=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$log" "$copies"
}
trap cleanup EXIT
fail() { echo "smoke.sh: $*"; echo "--- program output:"; cat "$log"; exit 1; }

# Xvfb and openbox, started patiently (.ci/x-session.sh).
. .ci/x-session.sh
start_xvfb || fail "Xvfb did not start"
start_openbox || fail "openbox did not start"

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
# Prints "x y width height" of a window's client area as xwininfo reports it.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
# Prints "x y width height" of the whole window, frame included, from the extents the window
# manager reports (left, right, top, bottom); waits for them a little.
frame() {
  local extents=""
  for _ in $(seq 50); do
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] && break
    sleep 0.1
  done
  [ -n "$extents" ] || extents="0,0,0,0"
  local x y w h
  read -r x y w h <<<"$(geometry "$1")"
  IFS=, read -r l r t b <<<"$extents"
  echo $(( x - l )) $(( y - t )) $(( w + l + r )) $(( h + t + b ))
}
# Checks that box $1 (a window id) sits where a box centred over the title page's frame and held
# on the 1280 x 1024 screen sits, within 2 pixels; $2 names it.
check_centred() {
  local bx by bw bh ex ey
  sleep 0.5   # the box is centred again once the window manager has reported its frame
  read -r bx by bw bh <<<"$(frame "$1")"
  ex=$(( tx + (tw - bw) / 2 )); ey=$(( ty + (th - bh) / 2 ))
  (( ex > 1280 - bw )) && ex=$(( 1280 - bw )); (( ex < 0 )) && ex=0
  (( ey > 1024 - bh )) && ey=$(( 1024 - bh )); (( ey < 0 )) && ey=0
  local dx=$(( bx - ex )) dy=$(( by - ey ))
  (( ${dx#-} <= 2 && ${dy#-} <= 2 )) ||
    fail "$2 is at $bx,$by (${bw}x${bh}), not at $ex,$ey over the title page at $tx,$ty (${tw}x${th})"
  echo "smoke.sh: $2 centred over the title page: frame at $bx,$by (${bw}x${bh})"
}

# A copy under another name: its message boxes carry that name.
copy_name=kelvara-smoke
cp "$program" "$copies/$copy_name"
QT_QPA_PLATFORM=xcb "$copies/$copy_name" >"$log" 2>&1 &
app_pid=$!

title_id=$(wait_for_window "$title" 20) || fail "the title page did not appear"
sleep 0.5
read -r tx ty tw th <<<"$(frame "$title_id")"
[ "$tx" = 0 ] && [ "$ty" = 0 ] || fail "the title page's frame is at $tx,$ty, not at the top-left corner"
read -r x y width height <<<"$(geometry "$title_id")"
echo "smoke.sh: title page mapped with its frame at 0,0, client ${width}x${height}"

# The About box through the page's own menu (the window manager owns the caption's menu).
xdotool windowactivate --sync "$title_id" 2>/dev/null || true
xdotool key --clearmodifiers shift+F10
sleep 0.3
xdotool key Up Return
about_id=$(wait_for_window "About Kelvara" 20) || fail "Shift+F10 and About did not open the About box"
check_centred "$about_id" "the About box"
xdotool key --clearmodifiers Escape
sleep 0.3
if xdotool search --onlyvisible --name "^About Kelvara\$" >/dev/null 2>&1; then fail "Escape left the About box open"; fi

# The help page, wider than the title page: centred as far as the screen allows.
xdotool windowactivate --sync "$title_id" 2>/dev/null || true
xdotool key --clearmodifiers F1
help_id=$(wait_for_window "Help" 20) || fail "F1 did not open the help page"
check_centred "$help_id" "the help page"
xdotool key --clearmodifiers Escape
sleep 0.3

# Continue sits at 217,93 dialog units and is 150 x 40 pixels; the page is 314 x 253 units, so
# its size gives the pixels per unit.
cx=$(( 217 * width / 314 + 75 ))
cy=$(( 93 * height / 253 + 20 ))
xdotool mousemove --window "$title_id" "$cx" "$cy" click 1

input_id=$(wait_for_window "$input" 20) || fail "Continue did not open the input page"
if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then fail "the title page is still shown"; fi
echo "smoke.sh: Continue opened the input page"

# The focus starts in field a with its text selected: a word and Enter refuse it.
xdotool windowactivate --sync "$input_id" 2>/dev/null || true
xdotool type --delay 50 x
xdotool key --clearmodifiers Return
box_id=$(wait_for_window "$copy_name" 20) || fail "no message box captioned \"$copy_name\" after a word in a field"
echo "smoke.sh: the refused number's box is captioned $copy_name"
xdotool key --clearmodifiers Return
sleep 0.3
if xdotool search --onlyvisible --name "^$copy_name\$" >/dev/null 2>&1; then fail "the message box stayed open"; fi
xdotool windowactivate --sync "$input_id" 2>/dev/null || true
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
