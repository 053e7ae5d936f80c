# A virtual display of a script's own, for the scripts that source this file.
#   start_xvfb DIR [XVFB_OPTION...]
# starts Xvfb on a display number that Xvfb picks itself (its log in
# DIR/xvfb.log), sets xvfb_pid and exports DISPLAY. It waits for Xvfb to
# name its display, however long a busy machine takes for that (starts of
# 16 s have been seen), and returns 1 with the log on standard error when
# Xvfb ends without one. A harness's timeout ends the wait.
# stop_xvfb ends it, if one was started.
# claim_unserved_display sets unserved_display to a display number that no
# X server serves or takes while this script runs: it holds the number's
# lock file (/tmp/.XN-lock, naming its own live process), which a server
# given that number checks first, and it is far above the lowest free
# number, which a server that picks its own (start_xvfb's) takes.
# release_unserved_display gives it back.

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

claim_unserved_display() {
  local n
  for ((n = 4242; n < 4242 + 1000; n++)); do
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    # Made only if absent: another claimant or server keeps its own.
    if (set -C && printf '%10d\n' $$ >"/tmp/.X$n-lock") 2>/dev/null; then
      unserved_display=$n
      return 0
    fi
  done
  echo "${0##*/}: no display number left to claim" >&2
  return 1
}

release_unserved_display() {
  [ -n "${unserved_display-}" ] || return 0
  rm -f "/tmp/.X$unserved_display-lock"
  unserved_display=
}
