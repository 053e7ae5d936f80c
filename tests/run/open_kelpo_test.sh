#!/bin/bash
# make run's script (scripts/open-kelpo.sh) up to and around Wine, with Wine's
# commands replaced by stand-ins that log their calls: no display gives a dive
# from kelpo-dive; a display that cannot be opened gives one line, a failure
# and no Wine prefix; on a display without a window manager it says so in one
# line; and once kelpo.exe ends, whatever its status, every Wine process of
# the prefix is ended.   Usage: open_kelpo_test.sh OPEN_KELPO KELPO_DIVE
set -u
open_kelpo=$1
dive=$2
. "$(dirname "$0")/../support/xvfb.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-open.XXXXXX") || exit 1
xvfb_pid=
cleanup() {
  stop_xvfb
  release_unserved_display
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An X display number nobody serves while this test runs.
claim_unserved_display || exit 1
free=$unserved_display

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

# A display of our own; -noreset keeps the root window's properties between
# the short-lived clients below.
start_xvfb "$tmp" -noreset -screen 0 640x480x24 || exit 1

# Stand-ins for Wine's commands: each logs its name, its arguments and the
# prefix it was given; wineboot makes the folder the prefix script copies a
# font into; the program's own run ends with FAKE_WINE_STATUS.
mkdir "$tmp/bin"
for command in wine wineserver wineboot winepath; do
  cat >"$tmp/bin/$command" <<EOF
#!/bin/bash
echo "$command \$* in \$WINEPREFIX" >>"$tmp/wine.log"
case $command in
  wineboot) mkdir -p "\$WINEPREFIX/drive_c/windows/Fonts" ;;
  winepath) echo "\$2" ;;
  wine) [ "\$1" = regedit ] || exit "\${FAKE_WINE_STATUS:-0}" ;;
esac
EOF
  chmod +x "$tmp/bin/$command"
done

root_window=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
no_wm="make run: found no window manager on $DISPLAY, so the dialog has no frame, title bar or close box (ひっこむ or Esc closes it)"
prefix=$tmp/desktop-prefix
# name | what _NET_SUPPORTING_WM_CHECK names ("-" none) | status of kelpo.exe | notice expected
cases="no window manager|-|0|yes
window manager|$root_window|0|no
window manager gone|0x7ffffff|0|yes
kelpo.exe failing|$root_window|5|no"
while IFS='|' read -r name check status notice; do
  if [ "$check" = - ]; then
    xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null
  else
    # A window manager names its own window on the root window and on that
    # window; the root window stands in for it.
    xprop -root -f _NET_SUPPORTING_WM_CHECK 32c -set _NET_SUPPORTING_WM_CHECK "$check"
  fi
  rm -f "$tmp/wine.log"
  PATH=$tmp/bin:$PATH FAKE_WINE_STATUS=$status KELPO_WINEPREFIX=$prefix \
    "$open_kelpo" "$tmp/no.exe" "$dive" >"$tmp/out" 2>"$tmp/err"
  got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, not $status"
  [ ! -s "$tmp/err" ] || fail "$name: stderr '$(cat "$tmp/err")'"
  if [ "$notice" = yes ]; then
    grep -qxF "$no_wm" "$tmp/out" || fail "$name: no notice of the missing window manager"
  else
    ! grep -q 'window manager' "$tmp/out" || fail "$name: stdout '$(cat "$tmp/out")'"
  fi
  # Wine's last commands: the program, then the end of the whole prefix.
  expected="wine $tmp/no.exe in $prefix
wineserver -k in $prefix
wineserver -w in $prefix"
  [ "$(tail -n 3 "$tmp/wine.log" 2>/dev/null)" = "$expected" ] ||
    fail "$name: Wine's last commands were: $(tail -n 3 "$tmp/wine.log" 2>/dev/null)"
done <<<"$cases"

[ $failures = 0 ] && echo "open-kelpo: all cases passed"
exit $((failures > 0))
