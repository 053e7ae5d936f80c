# A virtual display of a script's own, for the scripts that source this file.
#   start_xvfb DIR [XVFB_OPTION...]
# starts Xvfb on a display number that Xvfb picks itself (its log in
# DIR/xvfb.log), sets xvfb_pid and exports DISPLAY. It waits for Xvfb to
# name its display, however long a busy machine takes for that (starts of
# 16 s have been seen), and returns 1 with the log on standard error when
# Xvfb ends without one. A harness's timeout ends the wait.
# stop_xvfb ends it, if one was started.

start_xvfb() {
  local dir=$1 number=
  shift
  rm -f "$dir/display"
  mkfifo "$dir/display" || return 1
  # Xvfb writes the number it took to the pipe once it serves it; the read
  # ends at that line, or at nothing when Xvfb ends first.
  Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  read -r number <"$dir/display"
  rm -f "$dir/display"
  if [ -z "$number" ]; then
    echo "${0##*/}: Xvfb ended without a display; its log:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$number
}

stop_xvfb() {
  [ -n "${xvfb_pid-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}
