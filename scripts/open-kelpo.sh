#!/bin/bash
# Opens kelpo.exe under Wine on the current display, in a prefix of the
# build tree set up once with Japanese font substitutes. Without a display it
# says so and prints a dive with kelpo-dive instead.
#   scripts/open-kelpo.sh KELPO_EXE KELPO_DIVE
set -eu
exe=$1
dive=$2
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY-}" ]; then
  echo "make run: no display (DISPLAY is not set), so here is a dive from kelpo-dive instead:"
  exec "$dive"
fi

export WINEPREFIX=${KELPO_WINEPREFIX:-$root/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/.kelpo-ready" ]; then
  echo "make run: preparing a Wine prefix in $WINEPREFIX (once)"
  wineboot -i >/dev/null 2>&1
  reg=$(mktemp --suffix=.reg)
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$root/tests/wine/prefix.reg"; } >"$reg"
  wine regedit /S "$(winepath -w "$reg")"
  wineserver -w
  rm -f "$reg"
  touch "$WINEPREFIX/.kelpo-ready"
fi
exec wine "$exe"
