#!/bin/bash
# make test's runner (tests/run-passes.sh) with a stand-in for make whose
# passes print what CTest and node --test print: the summary shows each
# failed test's failure lines and the path of a file that holds its whole
# output, a pass's browser where it names one, and the last lines of a failed pass that ran no test; a passing
# pass and a passing test show nothing; a failed shared build shows its end.
# A pass starts as soon as the shared builds it names are done (one that
# names none, at once), and not when one of them failed; each pass's line
# gives its CPU time.
#   Usage: run_passes_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-passes.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The stand-in's passes. test-ctest: a CTest run with a passing test, a
# failure with 60 lines of output, a timeout; test-node: node --test with a
# failed test inside a suite; test-script: a script that stops; test-fine.
cat >"$tmp/make" <<'EOF'
#!/bin/bash
for target in "$@"; do
  case $target in
    shared)
      echo "building"
      # Done only once the pass beside it has started (bounded, so a runner
      # that waits for the build first fails instead of hanging).
      if [ -n "${EARLY-}" ]; then
        for _ in $(seq 1 3000); do [ -e "$EARLY" ] && break; sleep 0.1; done
        [ -e "$EARLY" ] && echo "the early pass had started"
      fi
      [ -z "${BREAK_BUILD-}" ] || { echo "cc: error: no such file"; exit 2; } ;;
    other) echo "other built" ;;
    test-other) echo "other pass" ;;
    test-early) : >"$EARLY"; echo "early pass" ;;
    test-first)
      # Ends after the shared build (which waits for it to start), and
      # then gives a second pass started beside it 3 s to show.
      : >"$EARLY"
      until [ -e "$BUILT" ]; do sleep 0.1; done
      for _ in $(seq 1 30); do grep -q second "$ORDER" 2>/dev/null && break; sleep 0.1; done
      echo "first ended" >>"$ORDER" ;;
    test-second) echo "second started" >>"$ORDER" ;;
    test-ctest)
      echo "    Start 1: fine.test"
      echo "    Start 2: broken.test"
      echo "1/3 Test #1: fine.test ........................   Passed    0.01 sec"
      echo "fine.test's own line"
      echo "    Start 3: slow.test"
      echo "2/3 Test #2: broken.test ......................***Failed    0.02 sec"
      echo "--- a scenario"
      echo "FAIL a scenario: the list has 3 items, not 4"
      for i in $(seq 1 60); do echo "broken line $i"; done
      echo ""
      echo "3/3 Test #3: slow.test ........................***Timeout   9.00 sec"
      echo "slow.test's only line"
      echo ""
      echo "33% tests passed, 2 tests failed out of 3"
      echo "The following tests FAILED:"
      echo "	  2 - broken.test (Failed)"
      exit 8 ;;
    test-node)
      printf '%s\n' 'TAP version 13' '# Subtest: a suite' '    # Subtest: passes' '    ok 1 - passes' \
        '      ---' '      duration_ms: 1.5' '      ...' '    # Subtest: compares' '    not ok 2 - compares' \
        '      ---' '      duration_ms: 6.1' "      location: '/x/a.test.mjs:5:3'" \
        "      failureType: 'testCodeFailure'" '      error: |-' '        1 !== 2' '      stack: |-' \
        '        at secret.frame (a.test.mjs:5:65)' '      ...' '    1..2' 'not ok 1 - a suite' '  ---' \
        "  failureType: 'subtestsFailed'" "  error: '1 subtest failed'" '  ...' '1..1' '# fail 1'
      exit 1 ;;
    test-script) for i in $(seq 1 40); do echo "step $i"; done; echo "check-dist: the zip lacks README.txt"; exit 1 ;;
    test-fine) echo "browser: Example 1.2"; echo "    Start 1: other"; echo "1/1 Test #1: other ...   Passed    0.01 sec" ;;
  esac
done
EOF
chmod +x "$tmp/make"

MAKE=$tmp/make "$here/../run-passes.sh" "$tmp/logs" shared test-ctest test-node test-script test-fine \
  >"$tmp/out" 2>&1
status=$?
[ $status = 1 ] || fail "status $status, not 1"
summary=$(sed -n '/^make test: .* s in all$/,$p' "$tmp/out")

# name | a line the summary must hold (fixed text)
expected="the failed test and its file|  [ctest] broken.test failed; its whole output (63 lines): $tmp/logs/failed-ctest/01-broken.test.log
its failure line, above the tail|  [ctest] | FAIL a scenario: the list has 3 items, not 4
the failed test's last line|  [ctest] | broken line 60
the tail's first line|  [ctest] | broken line 31
a timeout|  [ctest] slow.test failed; its whole output (2 lines): $tmp/logs/failed-ctest/02-slow.test.log
a timeout's output|  [ctest] | slow.test's only line
a Node test|  [node] compares failed; its whole output (10 lines): $tmp/logs/failed-node/01-compares.log
a Node test's error|  [node] |         1 !== 2
a Node test's place|  [node] |       location: '/x/a.test.mjs:5:3'
a pass without tests: its log's end|  [script] | check-dist: the zip lacks README.txt
a pass without tests: which log|  [script] the last 30 lines of $tmp/logs/script.log:"
while IFS='|' read -r name line; do
  grep -qxF -- "$line" <<<"$summary" || fail "$name: the summary lacks: $line"
done <<<"$expected"
# A pass that names its browser has it on its line of the summary.
grep -qE "^  fine +passed +[0-9]+ s +[0-9]+ s CPU  from +[0-9]+ s   Example 1\.2   $tmp/logs/fine\.log$" <<<"$summary" ||
  fail "the browser on the pass's line: $(grep '^  fine ' <<<"$summary")"

# name | a text the summary must not hold (fixed text)
unexpected="a passing test's output|fine.test's own line
the tail's limit|| broken line 30
a Node stack|secret.frame
a suite that failed through its test|a suite failed
a passing pass|[fine] |
the script's early lines|| step 10"
while IFS='|' read -r name text; do
  ! grep -qF -- "$text" <<<"$summary" || fail "$name: the summary holds: $text"
done <<<"$unexpected"

# The files hold the whole output, the blank line after it dropped.
[ "$(sed -n '3p;$p' "$tmp/logs/failed-ctest/01-broken.test.log")" = "FAIL a scenario: the list has 3 items, not 4
broken line 60" ] || fail "broken.test's file: $(head -n 3 "$tmp/logs/failed-ctest/01-broken.test.log")"
grep -q 'secret.frame' "$tmp/logs/failed-node/01-compares.log" || fail "the Node test's file lacks its stack"

# Two shared builds, one of which fails: its end; the pass that needs every
# build does not run, the one that needs only the other runs, and the one
# that needs none starts before the builds end (and passes). The same
# without the failure: all three pass.
for broken in 1 ""; do
  rm -f "$tmp/early"
  BREAK_BUILD=$broken EARLY=$tmp/early MAKE=$tmp/make "$here/../run-passes.sh" "$tmp/logs" "shared other" \
    test-fine test-other:other test-early: >"$tmp/out" 2>&1
  status=$?
  case=${broken:+broken build}${broken:-builds}
  grep -qxF "[build-shared] the early pass had started" "$tmp/out" ||
    fail "$case: the shared builds ended before the pass that needs none started"
  grep -qE '^  early +passed ' "$tmp/out" || fail "$case: the pass that needs no build did not pass"
  grep -qE '^  other +passed ' "$tmp/out" || fail "$case: the pass that needs the other build did not pass"
  if [ -n "$broken" ]; then
    [ $status = 1 ] || fail "$case: status $status, not 1"
    grep -qxF "  [build-shared] | cc: error: no such file" "$tmp/out" || fail "$case: its last line is not shown"
    ! grep -q '^\[fine\] [^n]' "$tmp/out" || fail "$case: the pass that needs it ran"
    grep -qE '^  fine +not run ' "$tmp/out" || fail "$case: the pass that needs it is not shown as not run"
  else
    [ $status = 0 ] || fail "$case: status $status, not 0"
    grep -qE '^  fine +passed ' "$tmp/out" || fail "$case: the pass that needs every build did not pass"
  fi
done

# One pass at a time: a shared build that ends does not let a second pass
# start beside the first.
rm -f "$tmp/early" "$tmp/order"
PASS_JOBS=1 EARLY=$tmp/early BUILT=$tmp/logs/build-shared.status ORDER=$tmp/order MAKE=$tmp/make \
  "$here/../run-passes.sh" "$tmp/logs" shared test-first: test-second >"$tmp/out" 2>&1
[ "$(cat "$tmp/order" 2>/dev/null | tr '\n' ,)" = "first ended,second started," ] ||
  fail "one pass at a time: the second started before the first ended: $(tr '\n' ' ' <"$tmp/order")"

[ $failures = 0 ] && echo "run-passes: all cases passed"
exit $((failures > 0))
