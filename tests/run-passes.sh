#!/bin/bash
# make test's runner: the builds that several passes use, side by side, and
# the test passes, each as soon as the builds it uses are done, each one's
# lines prefixed with its name as they come; last each one's wall time, CPU
# time and start (seconds into make test), each failed test's last lines
# with the file that holds its whole output (tests/support/failure-tails.sh),
# and the slowest tests.
#   run-passes.sh LOG_DIR SHARED_TARGETS PASS...
# SHARED_TARGETS: the make targets that several passes use, each built by a
# make run of its own, all at once; `native` shows as [build-native].
# PASS: a make target, `test-win` showing as [win], then optionally a colon
# and the shared targets it uses, by commas: `test-win:native,win` starts
# once those two are built, `test-asan:` at once; a PASS without a colon
# waits for them all. The passes start in the order given, so the longest
# first, at most PASS_JOBS at a time (default: all; one waiting for its
# builds counts). A pass whose shared build failed does not run; every other
# runs to its end whatever the others do. The exit status is 1 when a build
# or a pass failed. MAKE names the make to call.
set -u
[ $# -ge 3 ] || { echo "usage: $0 LOG_DIR SHARED_TARGETS PASS..." >&2; exit 2; }
logs=$1 shared=$2
shift 2
make=${MAKE:-make}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$logs" || exit 1
rm -f "$logs"/*.log "$logs"/*.status "$logs"/*.status.new "$logs"/*.time "$logs"/*.cpu "$logs"/*.from
rm -rf "$logs"/failed-*

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
name_of() { local target=${1%%:*}; echo "${target#test-}"; }

# One pass: its output to its log and, prefixed, to ours; its status, wall
# time and CPU time (its processes', user and system) beside the log.
run_pass() {  # NAME COMMAND...
  local name=$1 start status
  shift
  start=$(now)
  seconds "$begin" "$start" >"$logs/$name.from"
  # GoogleTest's temporary folder, one per pass: the native and the
  # sanitizer builds run the same tests with the same file names at once.
  rm -rf "$logs/tmp-$name" && mkdir -p "$logs/tmp-$name"
  (
    TEST_TMPDIR=$(cd "$logs/tmp-$name" && pwd) "$@" 2>&1
    # Whole or not at all: a pass waits for a shared build's status file.
    echo $? >"$logs/$name.status.new" && mv "$logs/$name.status.new" "$logs/$name.status"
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

# The passes started and not yet ended (the shared builds, also children
# of this shell, are not counted).
running=()
# Starts a pass in the background once fewer than PASS_JOBS run.
start_pass() {  # PASS (TARGET[:SHARED,...])
  local target=${1%%:*} needs=$shared step name
  [[ $1 == *:* ]] && needs=${1#*:} && needs=${needs//,/ }
  name=$(name_of "$target")
  local ended pid left
  while [ -n "${PASS_JOBS:-}" ] && [ "${#running[@]}" -ge "$PASS_JOBS" ]; do
    wait -n -p ended "${running[@]}"
    left=()
    for pid in "${running[@]}"; do [ "$pid" = "$ended" ] || left+=("$pid"); done
    running=("${left[@]}")
  done
  (
    # Each build it uses, once its make has ended (its status file is
    # written last).
    for step in $needs; do
      until [ -e "$logs/build-$step.status" ]; do sleep 0.2; done
      if [ "$(cat "$logs/build-$step.status")" != 0 ]; then
        echo "[$name] not run: the shared build $step failed"
        exit 0
      fi
    done
    # The passes leave the shared builds alone.
    run_pass "$name" $make --no-print-directory "$target" TEST_PASS=1
  ) &
  running+=($!)
}

begin=$(now)
for step in $shared; do
  run_pass "build-$step" $make --no-print-directory "$step" &
done
for pass in "$@"; do
  start_pass "$pass"
done
wait

# The summary: every pass with its result, wall time and browser, the failed
# ones' logs, then the slowest tests of all (CTest's and Node's own timings).
echo
echo "make test: $(seconds "$begin" "$(now)") s in all"
failed=0
names="$(for step in $shared; do echo "build-$step"; done) $(for t in "$@"; do name_of "$t"; done)"
for name in $names; do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo "?")
  if [ "$status" = 0 ]; then result=passed
  elif [ "$status" = "?" ]; then result="not run" failed=1
  else result=FAILED failed=1; fi
  # A pass that drives a browser names it on a line of its own ("browser: …").
  browser=$(sed -n 's/^browser: //p' "$logs/$name.log" 2>/dev/null | head -n 1)
  log=$logs/$name.log
  [ -e "$log" ] || log="(a shared build it needs failed)"
  printf '  %-16s %-7s %5s s %6s s CPU  from %4s s   %s%s\n' "$name" "$result" \
    "$(cat "$logs/$name.time" 2>/dev/null || echo -)" "$(cat "$logs/$name.cpu" 2>/dev/null || echo -)" \
    "$(cat "$logs/$name.from" 2>/dev/null || echo -)" "${browser:+$browser   }" "$log"
done
# A failed pass's failed tests (or a failed shared build's end), each with
# its last lines and its own log.
for name in $names; do
  status=$(cat "$logs/$name.status" 2>/dev/null || echo "?")
  [ "$status" = 0 ] || [ "$status" = "?" ] && continue
  "$here/support/failure-tails.sh" "$name" "$logs/$name.log" "$logs/failed-$name"
done
for name in $(for t in "$@"; do name_of "$t"; done); do
  [ -e "$logs/$name.log" ] || continue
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
