#!/bin/bash
# A long monkey session against the built kelpo.exe under Wine.
# Usage: run-monkey.sh [ACTIONS [SEED]]   (defaults: 20000 actions, a fresh seed)
# The Windows build is taken from KELPO_WIN_BUILD (default build/win); the
# ANSI code page from MONKEY_LOCALE (default ja_JP.UTF-8, code page 932).
# The seed is printed first, so a failing session can be replayed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${KELPO_WIN_BUILD:-$root/build/win}
# Wine is handed absolute paths only.
build=$(cd "$build" 2>/dev/null && pwd) || { echo "run-monkey: no build folder ${KELPO_WIN_BUILD:-$root/build/win}" >&2; exit 2; }
actions=${1:-20000}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
monkey=$build/tests/monkey/kelpo-monkey.exe
program=$build/app/kelpo.exe
for f in "$monkey" "$program"; do
  [ -f "$f" ] || { echo "run-monkey: $f is missing; build the Windows tree first (make win)" >&2; exit 2; }
done
echo "run-monkey: $actions actions, seed $seed, locale ${MONKEY_LOCALE:-ja_JP.UTF-8}"
# A session may take long: allow about 50 ms per action, at least 10 minutes.
export KELPO_WINE_TIMEOUT=$(( actions / 20 + 600 ))
exec "$root/tests/wine/run-in-wine.sh" --locale "${MONKEY_LOCALE:-ja_JP.UTF-8}" \
  wine "$monkey" monkey "$program" "$actions" "$seed"
