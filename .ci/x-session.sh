# Sourced by the steps that need a real X server (and a window manager): starts them patiently,
# so that a step run beside a build on a loaded two-core machine does not fail because Xvfb or
# openbox took a few seconds longer than usual. Each start waits up to X_START_SECONDS (30 by
# default) and is tried X_START_TRIES times (3) before the step gives up.
# The caller declares xvfb_pid and wm_pid (its cleanup kills them) before sourcing this file.

x_start_seconds=${X_START_SECONDS:-30}
x_start_tries=${X_START_TRIES:-3}

# Waits up to x_start_seconds for command "$@" to succeed.
x_wait_for() {
  local _
  for _ in $(seq $(( x_start_seconds * 10 ))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

x_answers() { xdpyinfo >/dev/null 2>&1; }
x_has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Starts Xvfb on display :$1 when given, otherwise on a display Xvfb picks itself (and writes once
# it accepts connections, so steps side by side never race for a number), and exports DISPLAY.
# Sets xvfb_pid. Returns 1 when no attempt brought up a server that answers.
start_xvfb() {
  local fixed=${1:-} attempt number_file
  number_file=$(mktemp)
  for attempt in $(seq "$x_start_tries"); do
    : >"$number_file"
    if [ -n "$fixed" ]; then
      Xvfb ":$fixed" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      echo "$fixed" >"$number_file"
    else
      Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
      xvfb_pid=$!
    fi
    if x_wait_for test -s "$number_file"; then
      export DISPLAY=":$(head -n1 "$number_file")"
      if x_wait_for x_answers; then
        rm -f "$number_file"
        return 0
      fi
    fi
    echo "Xvfb did not answer within ${x_start_seconds} s (attempt $attempt of $x_start_tries)" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  rm -f "$number_file"
  return 1
}

# Starts openbox with arguments "$@" on $DISPLAY and waits until it manages the screen. Sets
# wm_pid. Returns 1 when no attempt brought it up.
start_openbox() {
  local attempt
  for attempt in $(seq "$x_start_tries"); do
    openbox "$@" >/dev/null 2>&1 &
    wm_pid=$!
    x_wait_for x_has_wm && return 0
    echo "openbox did not start within ${x_start_seconds} s (attempt $attempt of $x_start_tries)" >&2
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
    wm_pid=""
  done
  return 1
}
