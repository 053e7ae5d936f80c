#!/bin/bash
# The dive button's figure: kelpo.exe in a fresh Wine prefix, its button
# pressed from kelpo-dive-button-bench.  Builds nothing.
# Usage: run-dive-button.sh BUILD_DIR
#    or: run-dive-button.sh KELPO.exe BENCH.exe
# DIVE_BUTTON_RUNS (default 200) presses of each kind are timed;
# DIVE_BUTTON_LOCALE (default ja_JP.UTF-8) sets the ANSI code page.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 1 ]; then
  kelpo=$1/app/kelpo.exe
  bench=$1/bench/dive_button/kelpo-dive-button-bench.exe
elif [ $# -eq 2 ]; then
  kelpo=$1 bench=$2
else
  echo "usage: $0 BUILD_DIR | KELPO.exe BENCH.exe" >&2
  exit 2
fi
for f in "$kelpo" "$bench"; do
  [ -f "$f" ] || { echo "run-dive-button: $f is missing; build the Windows tree first (make win)" >&2; exit 2; }
done
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
exec "$here/../../tests/wine/run-in-wine.sh" --locale "${DIVE_BUTTON_LOCALE:-ja_JP.UTF-8}" \
  wine "$(abs "$bench")" "${DIVE_BUTTON_RUNS:-200}" "$(abs "$kelpo")"
