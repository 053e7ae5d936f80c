#!/bin/bash
# make run's ways out before Wine starts: no display gives a dive from
# kelpo-dive; a display that cannot be opened gives one line and a failure,
# and no Wine prefix.   Usage: open_kelpo_test.sh OPEN_KELPO KELPO_DIVE
set -u
open_kelpo=$1
dive=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-open.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An X display number nobody serves.
free=4242
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done

# name | DISPLAY ("-" unset) | status | first line of stdout | stderr
cases="no display|-|0|make run: no display (DISPLAY is not set), so here is a dive from kelpo-dive instead:|
dead display|:$free|1||make run: cannot open the display ':$free': start an X server there, or unset DISPLAY for a dive from kelpo-dive"

while IFS='|' read -r name display status first err; do
  if [ "$display" = - ]; then
    env -u DISPLAY KELPO_WINEPREFIX="$tmp/prefix" "$open_kelpo" "$tmp/no.exe" "$dive" \
      >"$tmp/out" 2>"$tmp/err"
  else
    DISPLAY=$display KELPO_WINEPREFIX="$tmp/prefix" "$open_kelpo" "$tmp/no.exe" "$dive" \
      >"$tmp/out" 2>"$tmp/err"
  fi
  got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, not $status"
  [ "$(head -n1 "$tmp/out")" = "$first" ] || fail "$name: stdout begins '$(head -n1 "$tmp/out")'"
  [ "$(cat "$tmp/err")" = "$err" ] || fail "$name: stderr '$(cat "$tmp/err")'"
  [ ! -e "$tmp/prefix" ] || fail "$name: a Wine prefix was made"
done <<<"$cases"

# The fallback's dive is kelpo-dive's own: the default 14 rows after the notice.
rows=$(env -u DISPLAY "$open_kelpo" "$tmp/no.exe" "$dive" | tail -n +2 | grep -c $'\r$')
[ "$rows" = 14 ] || fail "no display: $rows dive rows, not 14"

[ $failures = 0 ] && echo "open-kelpo: all cases passed"
exit $((failures > 0))
