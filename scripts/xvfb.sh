# Sourced by the tests that need an X display: an Xvfb of their own that is
# used only once it accepts connections.
#
#   xvfb_start SCREEN LOG   Xvfb on a free display of its own choosing with
#                           screen SCREEN (WxHxD), its output to LOG; sets
#                           xvfb_display (the number) and xvfb_pid. Non-zero
#                           when it does not come up.
#   xvfb_wait DISPLAY       waits until :DISPLAY accepts connections.
#
# The server keeps running between clients (-noreset): a server that resets
# when its last client leaves refuses the next one meanwhile. The bounds are
# for a loaded machine; a server that is up answers at once.

xvfb_bound_seconds=${XVFB_BOUND_SECONDS:-60}

xvfb_wait() {  # xvfb_wait DISPLAY
  local started=$SECONDS
  until DISPLAY=":$1" xdpyinfo >/dev/null 2>&1; do
    if [ $((SECONDS - started)) -ge "$xvfb_bound_seconds" ]; then
      echo "xvfb: display :$1 accepts no connections after $xvfb_bound_seconds s" >&2
      return 1
    fi
    sleep 0.1
  done
}

xvfb_start() {  # xvfb_start SCREEN LOG
  local fdfile started=$SECONDS
  fdfile=$(mktemp) || return 1
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$1" 3>"$fdfile" >"$2" 2>&1 &
  xvfb_pid=$!
  xvfb_display=
  # It writes its display number once it has chosen one.
  until [ -s "$fdfile" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ $((SECONDS - started)) -ge "$xvfb_bound_seconds" ]; then
      echo "xvfb: Xvfb at $1 did not start (see $2)" >&2
      rm -f "$fdfile"
      return 1
    fi
    sleep 0.1
  done
  xvfb_display=$(tr -d '\n' <"$fdfile")
  rm -f "$fdfile"
  xvfb_wait "$xvfb_display"
}
