#!/bin/bash
# Opens kelpo.exe under Wine on the current display, in a Wine prefix made
# for a person's desktop (framed by the window manager, Japanese faces, the
# caption buttons' font), and ends the prefix's Wine processes when the dialog
# closes. Without a display it prints a dive from kelpo-dive.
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

# The window that a running window manager names on the root window and on
# itself (_NET_SUPPORTING_WM_CHECK), whatever type the property was given.
wm_check() {
  xprop "$@" -notype -f _NET_SUPPORTING_WM_CHECK 32x ' $0\n' _NET_SUPPORTING_WM_CHECK 2>/dev/null |
    sed -n 's/^_NET_SUPPORTING_WM_CHECK \(0x[0-9a-fA-F]*\)$/\1/p'
}
wm=$(wm_check -root)
if [ -z "$wm" ] || [ "$(wm_check -id "$wm")" != "$wm" ]; then
  echo "make run: found no window manager on $DISPLAY, so the dialog has no frame, title bar or close box (ひっこむ or Esc closes it)"
fi

export WINEPREFIX=${KELPO_WINEPREFIX:-$root/build/wine-prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# What kelpo.exe starts can outlive it (the help viewer behind F1 does, and
# keeps the prefix's wineserver running): once the dialog is closed, or make
# run is interrupted, every Wine process of this prefix ends.
end_prefix() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
}
trap end_prefix EXIT
trap 'exit 130' INT TERM HUP
# Prepared again whenever what prepares it changes.
stamp=$(cat "$root/scripts/prepare-wine-prefix.sh" "$root/scripts/wine-fonts.reg" \
  "$root/scripts/desktop.reg" | md5sum)
if [ "$(cat "$WINEPREFIX/.kelpo-prefix" 2>/dev/null)" != "$stamp" ]; then
  echo "make run: preparing a Wine prefix in $WINEPREFIX"
  "$root/scripts/prepare-wine-prefix.sh" "$root/scripts/desktop.reg" || exit 1
  echo "$stamp" >"$WINEPREFIX/.kelpo-prefix"
fi
wine "$exe"
