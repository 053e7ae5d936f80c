#!/bin/bash
# Renders kelpo's main dialog after a dive into a PNG, under Wine on a
# virtual display.  Usage: screenshot.sh DRIVER.exe KELPO.exe OUT.png [DPI]
# DPI is the display's scale (96, 100 %, unless given).
#
# The dive is the same at every run: kelpo seeds from the clock, so Wine's
# processes here see a clock stopped at 00:16:40 UTC on 1 January 1970
# (second 1000) through libfaketime, and the dialog shows the dive that
# `kelpo-dive --seed 1000` prints. Monotonic clocks, which Wine's waits and
# timeouts use, run as usual.
set -u
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 DRIVER.exe KELPO.exe OUT.png [DPI]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "$3")
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$faketime" ] || { echo "screenshot: $faketime is missing (Debian package libfaketime)" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

exec "$here/run-in-wine.sh" --locale ja_JP.UTF-8 --dpi "${4:-96}" bash -c '
  FAKETIME="1970-01-01 00:16:40" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$4" \
    wine "$1" screenshot "$2" &
  driver=$!
  # Until the dialog is ready or the driver has ended, however long a busy
  # machine takes: the driver ends a hang itself.
  until [ -e "$KELPO_WINE_TMP/ready" ]; do
    kill -0 $driver 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -e "$KELPO_WINE_TMP/ready" ]; then
    echo "screenshot: the dialog did not get ready" >&2
    wait $driver
    exit 1
  fi
  read -r w h x y <"$KELPO_WINE_TMP/ready"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$3"
  status=$?
  touch "$KELPO_WINE_TMP/shot-done"
  wait $driver || exit 1
  exit $status
' screenshot "$1" "$2" "$out" "$faketime"
