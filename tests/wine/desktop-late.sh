#!/bin/bash
# The first start in a session whose desktop comes up later than the 10 s
# Wine waits for it: once the desktop's process (explorer.exe) runs, the
# display's server is held stopped for 11 s more, so the desktop cannot open
# the display until then. The driver waits for the desktop, however long it
# takes, before kelpo.exe asks for a window; a program that asked earlier
# got no display driver and showed no dialog. Runs inside run-in-wine.sh.
#   desktop-late.sh KELPO_UI_TEST_EXE KELPO_EXE
set -u
[ $# -eq 2 ] || { echo "usage: $0 KELPO_UI_TEST_EXE KELPO_EXE" >&2; exit 2; }
: "${KELPO_WINE_XVFB_PID:?desktop-late: run it inside run-in-wine.sh}"

# A desktop process of this prefix.
desktop_runs() {
  local dir
  for dir in /proc/[0-9]*; do
    { tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null | grep -q 'explorer\.exe' &&
      { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      return 0
  done
  return 1
}

kill -STOP "$KELPO_WINE_XVFB_PID" || exit 1
trap 'kill -CONT "$KELPO_WINE_XVFB_PID" 2>/dev/null' EXIT
wine "$1" start "$2" &
driver=$!
while kill -0 "$driver" 2>/dev/null && ! desktop_runs; do sleep 0.1; done
sleep 11
kill -CONT "$KELPO_WINE_XVFB_PID"
wait "$driver"
