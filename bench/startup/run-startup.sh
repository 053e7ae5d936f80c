#!/bin/bash
# The start-up figure: kelpo.exe against a minimal program showing the same
# dialog, and against that program with kelpo.exe's manifest (the same
# window, its controls the common controls of version 6), started in turn
# in one fresh Wine prefix.  Builds nothing.
# Usage: run-startup.sh BUILD_DIR
#    or: run-startup.sh KELPO.exe MINIMAL.exe BENCH.exe [YARDSTICK.exe...]
# STARTUP_RUNS (default 40) starts of each are timed; STARTUP_LOCALE
# (default ja_JP.UTF-8) sets the ANSI code page.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 1 ]; then
  kelpo=$1/app/kelpo.exe
  minimal=$1/bench/startup/kelpo-minimal-dialog.exe
  bench=$1/bench/startup/kelpo-startup-bench.exe
  others=("$1/bench/startup/kelpo-minimal-dialog-manifest.exe")
elif [ $# -ge 3 ]; then
  kelpo=$1 minimal=$2 bench=$3
  others=("${@:4}")
else
  echo "usage: $0 BUILD_DIR | KELPO.exe MINIMAL.exe BENCH.exe [YARDSTICK.exe...]" >&2
  exit 2
fi
for f in "$kelpo" "$minimal" "$bench" "${others[@]}"; do
  [ -f "$f" ] || { echo "run-startup: $f is missing; build the Windows tree first (make win)" >&2; exit 2; }
done
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
programs=("$(abs "$kelpo")" "$(abs "$minimal")")
for f in "${others[@]}"; do programs+=("$(abs "$f")"); done
exec "$here/../../tests/wine/run-in-wine.sh" --locale "${STARTUP_LOCALE:-ja_JP.UTF-8}" \
  wine "$(abs "$bench")" "${STARTUP_RUNS:-40}" "${programs[@]}"
