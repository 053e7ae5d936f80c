#!/bin/bash
# make test's runner: the shared builds once, then the test passes side by
# side, each one's lines prefixed with its name as they come, and last each
# pass's wall time and CPU time, each failed test's last lines with the file
# that holds its whole output (tests/support/failure-tails.sh), and the
# slowest tests.
#   run-passes.sh LOG_DIR SHARED_TARGETS PASS...
# SHARED_TARGETS: the make targets that several passes use, built first in
# one make run (SHARED_JOBS of them at a time, default 1). PASS: a make target;
# `test-win` shows as [win]. The passes named in UNSHARED_PASSES use none of
# the shared builds and start beside them; the others start once the shared
# builds are done. They start in the order given, so the longest first, at
# most PASS_JOBS at a time (default: all). Every pass runs to its end
# whatever the others do; the exit status is 1 when one failed. MAKE names
# the make to call.
set -u
[ $# -ge 3 ] || { echo "usage: $0 LOG_DIR SHARED_TARGETS PASS..." >&2; exit 2; }
logs=$1 shared=$2
shift 2
make=${MAKE:-make}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$logs" || exit 1
rm -f "$logs"/*.log "$logs"/*.status "$logs"/*.time "$logs"/*.cpu
rm -rf "$logs"/failed-*

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
name_of() { echo "${1#test-}"; }
unshared() { [[ " ${UNSHARED_PASSES:-} " == *" $1 "* ]]; }

# One pass: its output to its log and, prefixed, to ours; its status, wall
# time and CPU time (its processes', user and system) beside the log.
run_pass() {  # NAME COMMAND...
  local name=$1 start status
  shift
  start=$(now)
  # GoogleTest's temporary folder, one per pass: the native and the
  # sanitizer builds run the same tests with the same file names at once.
  rm -rf "$logs/tmp-$name" && mkdir -p "$logs/tmp-$name"
  (
    TEST_TMPDIR=$(cd "$logs/tmp-$name" && pwd) "$@" 2>&1
    echo $? >"$logs/$name.status"
    # The second line of `times` (in this shell, not a pipe's): the
    # children's user and system time, "1m2.5s 0m3.1s".
    times >"$logs/$name.cpu"
    awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } }
      END { printf "%.0f\n", s }' "$logs/$name.cpu" >"$logs/$name.cpu.s" && mv "$logs/$name.cpu.s" "$logs/$name.cpu"
  ) | tee "$logs/$name.log" | sed -u "s/^/[$name] /"
  status=$(cat "$logs/$name.status")
  seconds "$start" "$(now)" >"$logs/$name.time"
  [ "$status" = 0 ] && echo "[$name] passed in $(cat "$logs/$name.time") s" ||
    echo "[$name] FAILED (status $status) after $(cat "$logs/$name.time") s"
}

# Starts a pass in the background once fewer than PASS_JOBS run.
running=0
start_pass() {  # TARGET
  if [ -n "${PASS_JOBS:-}" ] && [ "$running" -ge "$PASS_JOBS" ]; then
    wait -n
    running=$((running - 1))
  fi
  # The passes leave the shared builds alone.
  run_pass "$(name_of "$1")" $make --no-print-directory "$1" TEST_PASS=1 &
  running=$((running + 1))
}

begin=$(now)
for target in "$@"; do
  if unshared "$target"; then start_pass "$target"; fi
done
run_pass build $make --no-print-directory -j "${SHARED_JOBS:-1}" --output-sync=target $shared
if [ "$(cat "$logs/build.status")" = 0 ]; then
  for target in "$@"; do
    if ! unshared "$target"; then start_pass "$target"; fi
  done
else
  echo "make test: the shared builds ($shared) failed; no pass that needs them ran"
fi
wait

# The summary: every pass with its result, wall time and browser, the failed
# ones' logs, then the slowest tests of all (CTest's and Node's own timings).
echo
echo "make test: $(seconds "$begin" "$(now)") s in all"
failed=0
for name in build $(for t in "$@"; do name_of "$t"; done); do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo "?")
  if [ "$status" = 0 ]; then result=passed
  elif [ "$status" = "?" ]; then result="not run" failed=1
  else result=FAILED failed=1; fi
  # A pass that drives a browser names it on a line of its own ("browser: …").
  browser=$(sed -n 's/^browser: //p' "$logs/$name.log" 2>/dev/null | head -n 1)
  printf '  %-14s %-7s %5s s %6s s CPU   %s%s\n' "$name" "$result" "$(cat "$logs/$name.time" 2>/dev/null)" \
    "$(cat "$logs/$name.cpu" 2>/dev/null)" "${browser:+$browser   }" "$logs/$name.log"
done
# A failed pass's failed tests (or a failed shared build's end), each with
# its last lines and its own log.
for name in build $(for t in "$@"; do name_of "$t"; done); do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo "?")
  [ "$status" = 0 ] || [ "$status" = "?" ] && continue
  "$here/support/failure-tails.sh" "$name" "$logs/$name.log" "$logs/failed-$name"
done
for name in $(for t in "$@"; do name_of "$t"; done); do
  # CTest:  12/21 Test #20: name ......   Passed   76.88 sec
  sed -n "s/^ *[0-9]*\/[0-9]* *Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1 ($name)/p" \
    "$logs/$name.log"
  # Node's test runner: a file's or test's line, then its duration.
  awk -v pass="$name" '/^(not )?ok [0-9]+ - / { sub(/^(not )?ok [0-9]+ - /, ""); test = $0 }
    /^  duration_ms: / && test != "" { printf "%.2f %s (%s)\n", $2 / 1000, test, pass; test = "" }' \
    "$logs/$name.log"
done | sort -rn | head -n 5 |
  awk '{ t = $1; $1 = ""; line = line (line ? "," : "") $0 " " sprintf("%.1f", t) " s" }
    END { print "slowest tests:" (line ? line : " (none timed)") }'
exit $failed
