#!/bin/bash
# kelpo.exe's dive texts byte for byte: the driver records chains of starts
# at a clock stopped at a second chosen here, with the settings and the list;
# then kelpo-dive, given the same second, settings and phrases, must print
# exactly the same bytes.
# Runs inside run-in-wine.sh (KELPO_WINE_TMP, WINEPREFIX).
#   dive-exact.sh KELPO_UI_TEST_EXE KELPO_EXE KELPO_DIVE
set -u
[ $# -eq 3 ] || { echo "usage: $0 KELPO_UI_TEST_EXE KELPO_EXE KELPO_DIVE" >&2; exit 2; }
driver=$1 program=$2 dive=$3
if [ ! -x "$dive" ]; then
  echo "dive-exact: no kelpo-dive at $dive (build the native tree first: make native)" >&2
  exit 1
fi
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -f "$faketime" ] || { echo "dive-exact: $faketime is missing (Debian package libfaketime)" >&2; exit 1; }

# Each chain by a driver and a kelpo.exe of its own whose calendar clock
# stands still at the chain's second, however long the starts take
# (monotonic clocks, which Wine's waits use, run on): today's; one whose
# seeds pass 2^31; one where the seed wraps from 2^32 - 1 to 0; one past
# 2^32, which must seed with its time modulo 2^32 (kelpo-dive --seed reduces
# it too); 3000000000. Wine starts a program with its parent's Unix
# environment, not its Windows one, so the driver is started with the stopped
# clock and kelpo.exe inherits it. Files keep their times (NO_FAKE_STAT):
# Wine would take its own files for changed and update the prefix.
seconds=("$(date +%s)" 2147483647 4294967295 4294968296 3000000000)
record() {  # CHAIN
  FAKETIME=${seconds[$1 - 1]} FAKETIME_FMT=%s FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 \
    LD_PRELOAD=$faketime KELPO_EXACT_CHAIN=$1 KELPO_EXACT_SECOND=${seconds[$1 - 1]} \
    wine "$driver" exact "$program"
}
# The chains share one session, kept up from one driver to the next by a
# persistent server at the real clock (run-in-wine.sh ends it): otherwise
# a driver could start while the last one's session goes down. The desktop's
# processes start with the first driver, at today's second.
wineserver -p || { echo "dive-exact: cannot start wineserver" >&2; exit 1; }
record 1 || exit 1
read -r recorded <"$KELPO_WINE_TMP/chains"
if [ "$recorded" != ${#seconds[@]} ]; then
  echo "dive-exact: the driver has $recorded chains, this script a second for ${#seconds[@]}" >&2
  exit 1
fi
for ((chain = 2; chain <= recorded; chain++)); do record $chain || exit 1; done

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
