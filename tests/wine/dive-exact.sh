#!/bin/bash
# kelpo.exe's dive texts byte for byte: the driver records chains of starts
# made within one second, with that second, the settings and the list; then
# kelpo-dive, given the same second, settings and phrases, must print exactly
# the same bytes. Runs inside run-in-wine.sh (KELPO_WINE_TMP, WINEPREFIX).
#   dive-exact.sh KELPO_UI_TEST_EXE KELPO_EXE KELPO_DIVE
set -u
[ $# -eq 3 ] || { echo "usage: $0 KELPO_UI_TEST_EXE KELPO_EXE KELPO_DIVE" >&2; exit 2; }
driver=$1 program=$2 dive=$3
if [ ! -x "$dive" ]; then
  echo "dive-exact: no kelpo-dive at $dive (build the native tree first: make native)" >&2
  exit 1
fi

wine "$driver" exact "$program" || exit 1

status=0
chains=0
for args in "$KELPO_WINE_TMP"/chain-*.args; do
  [ -e "$args" ] || break
  base=${args%.args}
  # The second, the count, the encoding, then one NAME=TEXT line per setting.
  settings=() shown=
  { read -r second; read -r count; read -r encoding
    while IFS= read -r line; do
      settings+=("--${line%%=*}" "${line#*=}")
      shown+="${shown:+ }$line"
    done; } <"$args"
  "$dive" --seed "$second" --count "$count" "${settings[@]}" --encoding "$encoding" \
    --phrases "$base.phrases" >"$base.expected" || {
    echo "dive-exact: kelpo-dive failed for $(basename "$base")" >&2
    status=1
    continue
  }
  chains=$((chains + 1))
  if cmp -s "$base.expected" "$base.dive"; then
    echo "$(basename "$base"): $count starts from second $second, $shown, $encoding: same bytes"
  else
    echo "FAIL $(basename "$base"): kelpo.exe and kelpo-dive --seed $second --count $count differ" >&2
    cmp "$base.expected" "$base.dive" >&2
    diff <(od -An -c "$base.expected") <(od -An -c "$base.dive") | head -n 20 >&2
    status=1
  fi
done
[ "$chains" -gt 0 ] || { echo "dive-exact: no chain recorded" >&2; exit 1; }
exit $status
