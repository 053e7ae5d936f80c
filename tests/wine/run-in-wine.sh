#!/bin/bash
# Runs one command in a Wine prefix and an Xvfb display of its own, both made
# for this run under a temporary folder and removed afterwards, whatever the
# outcome.  Usage: run-in-wine.sh [--locale LOCALE] [--dpi DPI] COMMAND [ARGS...]
# --dpi sets the prefix's display scale (LogPixels; 96 is 100 %) and gives
# the display as many more pixels, so that the screen holds as much.
# COMMAND sees WINEPREFIX, DISPLAY, KELPO_WINE_TMP (the temporary folder),
# KELPO_WINE_DPI (the scale, 96 unless --dpi) and KELPO_WINE_XVFB_PID (the
# display's server).
# It is stopped after KELPO_WINE_TIMEOUT seconds (default 240), so that the
# clean-up still runs before a harness's own timeout would kill this script.
set -u

locale=C.UTF-8
dpi=96
while [ $# -gt 1 ]; do
  case $1 in
    --locale) locale=$2 ;;
    --dpi) dpi=$2 ;;
    *) break ;;
  esac
  shift 2
done
[ $# -gt 0 ] || { echo "usage: $0 [--locale LOCALE] [--dpi DPI] COMMAND [ARGS...]" >&2; exit 2; }
[[ $dpi =~ ^[1-9][0-9]{1,2}$ ]] || { echo "run-in-wine: --dpi takes 10 to 999, not $dpi" >&2; exit 2; }

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/xvfb.sh"

# The driver, the program, wineserver and Xvfb hand the work to each other
# in turns, thousands of times a second.  On one CPU each hand-over is a
# task switch instead of waking another CPU, which makes a dialog round
# about twice as fast.  So each run claims a CPU of its own among those it
# may use (a lock file per CPU, held until it ends), and runs where the
# system puts it when all are taken.  KELPO_WINE_PIN=0 turns this off.
cpus_allowed() {
  local list range
  list=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
  for range in ${list//,/ }; do
    seq "${range%-*}" "${range#*-}"
  done
}
pin_to_a_free_cpu() {
  [ "${KELPO_WINE_PIN:-1}" != 0 ] && command -v flock >/dev/null && command -v taskset >/dev/null ||
    return 0
  local cpu lock
  for cpu in $(cpus_allowed); do
    # Opened for reading: another user's lock file in /tmp can be locked
    # but not opened for writing.
    lock=${TMPDIR:-/tmp}/kelpo-wine-cpu$cpu.lock
    [ -e "$lock" ] || { : >"$lock"; } 2>/dev/null
    { exec 9<"$lock"; } 2>/dev/null || continue
    if flock -n 9; then
      taskset -pc "$cpu" $$ >/dev/null
      return 0
    fi
  done
  exec 9>&-
}
pin_to_a_free_cpu
# Every hand-over waits for a turn on the CPU, and on a CPU shared with a
# compiler or a browser that can be a whole time slice: with one such
# program on its CPU a dialog round took 2 to 3 times as long. Run at a
# higher priority (where allowed, as root), the run's processes, which
# mostly wait on each other, go first.
renice -n -10 -p $$ >/dev/null 2>&1

# Debian's Wine starts its programs without a preloader, so nothing keeps
# the address where every Wine process maps its shared user data
# (0x7ffe0000) free before the C library's heap is placed: the kernel puts
# that heap anywhere in the gigabyte above the loader, and in about one start
# in 16,000 it covers that address. The process then dies before any of its
# code runs ("failed to map the shared user data", hidden by WINEDEBUG=-all):
# a start fails with error 1359, regedit with "ShellExecuteEx failed", and
# wineboot, when it was setup's rundll32, leaves the prefix without
# kernel32.dll. With the layout fixed (setarch -R) the heap starts right
# after the loader, far below. Where the system forbids it, runs go on as
# before.
fixed_layout=()
if setarch -R true 2>/dev/null; then
  fixed_layout=(setarch -R)
else
  echo "run-in-wine: cannot fix the address layout (setarch -R); a Wine start may fail now and then" >&2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-wine.XXXXXX") || exit 1
xvfb_pid=

cleanup() {
  if [ -d "$tmp/prefix" ]; then
    WINEPREFIX=$tmp/prefix wineserver -k >/dev/null 2>&1
    WINEPREFIX=$tmp/prefix wineserver -w >/dev/null 2>&1
  fi
  stop_xvfb
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

start_xvfb "$tmp" -screen 0 $((1024 * dpi / 96))x$((768 * dpi / 96))x24 || exit 1
export WINEPREFIX=$tmp/prefix
# KELPO_WINEDEBUG=-all,err+all shows Wine's own errors, for a failure that
# says nothing.
export WINEDEBUG=${KELPO_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# bash warns that it lacks the locale; Wine only reads the name.
{ export LC_ALL=$locale; } 2>/dev/null
export KELPO_WINE_TMP=$tmp KELPO_WINE_DPI=$dpi KELPO_WINE_XVFB_PID=$xvfb_pid
# An X resource database of the run's own, empty. Without any, libX11 looks
# for one again on every lookup (a hostname and two files each time), and
# Wine's X11 driver looks up the font smoothing for every font it makes:
# about a tenth of the program's time in a message box.
: >"$tmp/Xresources"
export XENVIRONMENT=$tmp/Xresources
export HOME=${HOME:-$tmp}
unset LANG LANGUAGE

# Test settings (no window manager, no crash dialog) over the common ones,
# and the display's scale.
printf '%s\n' 'Windows Registry Editor Version 5.00' '' '[HKEY_CURRENT_USER\Control Panel\Desktop]' \
  "\"LogPixels\"=dword:$(printf %08x "$dpi")" >"$tmp/dpi.reg"
if ! "${fixed_layout[@]}" "$here/../../scripts/prepare-wine-prefix.sh" "$here/prefix.reg" "$tmp/dpi.reg"; then
  echo "run-in-wine: the Wine prefix could not be prepared" >&2
  exit 1
fi

timeout --kill-after=10 "${KELPO_WINE_TIMEOUT:-240}" "${fixed_layout[@]}" "$@"
status=$?
[ $status -eq 124 ] && echo "run-in-wine: stopped after ${KELPO_WINE_TIMEOUT:-240} s: $*" >&2
exit $status
