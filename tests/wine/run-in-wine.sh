#!/bin/bash
# Runs one command in a Wine prefix and an Xvfb display of its own, both made
# for this run under a temporary folder and removed afterwards, whatever the
# outcome.  Usage: run-in-wine.sh [--locale LOCALE] COMMAND [ARGS...]
# COMMAND sees WINEPREFIX, DISPLAY and KELPO_WINE_TMP (the temporary folder).
# It is stopped after KELPO_WINE_TIMEOUT seconds (default 240), so that the
# clean-up still runs before a harness's own timeout would kill this script.
set -u

locale=C.UTF-8
if [ "${1-}" = --locale ]; then
  locale=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [--locale LOCALE] COMMAND [ARGS...]" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-wine.XXXXXX") || exit 1
xvfb_pid=

cleanup() {
  if [ -d "$tmp/prefix" ]; then
    WINEPREFIX=$tmp/prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$tmp/prefix wineserver -w >/dev/null 2>&1
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
  echo "run-in-wine: Xvfb did not start" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi

export DISPLAY=:$(head -n1 "$tmp/display")
export WINEPREFIX=$tmp/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# bash warns that it lacks the locale; Wine only reads the name.
{ export LC_ALL=$locale; } 2>/dev/null
export KELPO_WINE_TMP=$tmp
export HOME=${HOME:-$tmp}
unset LANG LANGUAGE

# Test settings (no window manager, no crash dialog) over the common ones.
if ! "$here/../../scripts/prepare-wine-prefix.sh" "$here/prefix.reg"; then
  echo "run-in-wine: the Wine prefix could not be prepared" >&2
  exit 1
fi

timeout --kill-after=10 "${KELPO_WINE_TIMEOUT:-240}" "$@"
status=$?
[ $status -eq 124 ] && echo "run-in-wine: stopped after ${KELPO_WINE_TIMEOUT:-240} s: $*" >&2
exit $status
