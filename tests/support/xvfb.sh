# A virtual display of a script's own, for the scripts that source this file.
#   start_xvfb DIR [XVFB_OPTION...]
# starts Xvfb on a display number that Xvfb picks itself (its log in
# DIR/xvfb.log), sets xvfb_pid and exports DISPLAY; when no display is ready
# within 30 s (a busy machine has taken more than 10) it says so with the log
# on standard error and returns 1.
# stop_xvfb ends it, if one was started.

start_xvfb() {
  local dir=$1
  shift
  Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    echo "${0##*/}: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(head -n1 "$dir/display")
}

stop_xvfb() {
  [ -n "${xvfb_pid-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}
