#!/bin/bash
# Run by run-in-wine.sh in a prefix it has just prepared: the session that
# prepared it has ended, so a test's first program starts a server and
# services of its own instead of meeting them on their way down; and the
# command runs, as the preparation did, with the address layout fixed, so
# that no Wine program's heap lands where Wine maps its shared user data.
#   Usage: run-in-wine.sh prefix-ready.sh
set -u
: "${WINEPREFIX:?prefix-ready: WINEPREFIX is not set}"
# ADDR_NO_RANDOMIZE in the personality, which every program started from
# here inherits.
if (( (0x$(cat /proc/self/personality) & 0x0040000) == 0 )); then
  echo "FAIL: the command runs with a randomised address layout"
  exit 1
fi
echo "prefix-ready: the address layout is fixed"
left=
# One look at every process first: the ones left would be gone soon.
for exe in $(find /proc -mindepth 2 -maxdepth 2 -name exe -lname '*/wine/*' 2>/dev/null); do
  dir=${exe%/exe}
  { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
    left="$left ${dir#/proc/}:$({ tr '\0' ' ' <"$dir/cmdline"; } 2>/dev/null)"
done
if [ -n "$left" ]; then
  echo "FAIL: Wine processes of the prepared prefix still run:$left"
  exit 1
fi
echo "prefix-ready: no Wine process of the prefix runs"
