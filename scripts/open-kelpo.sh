#!/bin/bash
# Opens kelpo.exe under Wine on the current display, in a Wine prefix made
# for a person's desktop (framed by the window manager, Japanese faces, the
# caption buttons' font). Without a display it prints a dive from kelpo-dive.
#   scripts/open-kelpo.sh KELPO_EXE KELPO_DIVE
set -u
exe=$1
dive=$2
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY-}" ]; then
  echo "make run: no display (DISPLAY is not set), so here is a dive from kelpo-dive instead:"
  exec "$dive"
fi
# Wine says nothing useful when the display cannot be opened.
if ! command -v xdpyinfo >/dev/null; then
  echo "make run: xdpyinfo is missing (Debian package x11-utils)" >&2
  exit 1
fi
if ! xdpyinfo >/dev/null 2>&1; then
  echo "make run: cannot open the display '$DISPLAY': start an X server there, or unset DISPLAY for a dive from kelpo-dive" >&2
  exit 1
fi

export WINEPREFIX=${KELPO_WINEPREFIX:-$root/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Prepared again whenever what prepares it changes.
stamp=$(cat "$root/scripts/prepare-wine-prefix.sh" "$root/scripts/wine-fonts.reg" \
  "$root/scripts/desktop.reg" | md5sum)
if [ "$(cat "$WINEPREFIX/.kelpo-prefix" 2>/dev/null)" != "$stamp" ]; then
  echo "make run: preparing a Wine prefix in $WINEPREFIX"
  "$root/scripts/prepare-wine-prefix.sh" "$root/scripts/desktop.reg" || exit 1
  echo "$stamp" >"$WINEPREFIX/.kelpo-prefix"
fi
exec wine "$exe"
