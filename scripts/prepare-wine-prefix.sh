#!/bin/bash
# Makes the Wine prefix $WINEPREFIX ready for kelpo: Wine's own files, the
# font of the caption buttons, the Japanese faces, then each REG file given
# (UTF-8 .reg text), and returns once every Wine process of the prefix has
# ended.  Used for the desktop prefix of `make run` and for each test
# prefix.   Usage: prepare-wine-prefix.sh [REG ...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?prepare-wine-prefix: WINEPREFIX is not set}"
work=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-prefix.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

fail() {
  echo "prepare-wine-prefix: $1" >&2
  [ -s "$work/log" ] && cat "$work/log" >&2
  exit 1
}

wineboot -i >"$work/log" 2>&1 && wineserver -w || fail "wineboot failed in $WINEPREFIX"

# Wine draws the caption buttons with the Marlett font: "r" is the close box.
# Debian ships it in fonts-wine but its Wine looks for it only in the
# prefix's Fonts folder; without this copy the close box shows a plain "r".
marlett=/usr/share/wine/fonts/marlett.ttf
[ -f "$marlett" ] || fail "$marlett is missing (Debian package fonts-wine)"
cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/" || fail "cannot copy $marlett into the prefix"

for reg in "$here/wine-fonts.reg" "$@"; do
  # regedit wants UTF-16LE with a byte-order mark to keep the Japanese names.
  { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$reg"; } >"$work/import.reg" ||
    fail "cannot read $reg"
  wine regedit /S "$(winepath -w "$work/import.reg")" >"$work/log" 2>&1 ||
    fail "regedit failed on $reg"
done

# The session that prepared the prefix ends before anything else starts in
# it: Debian's wineserver ends with its last program, and for a moment after
# the last regedit its server and services are still on their way down. A
# program started then would meet them. This also puts the registry on disk.
wineserver -w
