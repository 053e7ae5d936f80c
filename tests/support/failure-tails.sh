#!/bin/bash
# A failed pass's failed tests for make test's summary, so that a CI log
# alone shows why: each failed test's own output (the block that CTest's
# --output-on-failure prints after its result line, or node --test's TAP
# block after its "not ok") goes to a file of its own under DIR, and is
# printed with that file's path: a CTest test's last LINES lines, a Node
# test's first LINES lines up to its stack. A failed pass with no
# failed test in its log (a build, a script that stopped) shows the last
# lines of the log itself.
#   failure-tails.sh NAME LOG DIR [LINES]
set -u
[ $# -ge 3 ] || { echo "usage: $0 NAME LOG DIR [LINES]" >&2; exit 2; }
name=$1 log=$2 dir=$3 lines=${4:-30}
rm -rf "$dir" && mkdir -p "$dir" || exit 1

awk -v dir="$dir" '
  function clean(s) {
    gsub(/[^A-Za-z0-9._-]+/, "-", s)
    return substr(s, 1, 80)
  }
  function keep(kind, test, text) {
    file = sprintf("%s/%02d-%s.log", dir, ++count, clean(test))
    sub(/\n+$/, "\n", text)
    printf "%s", text > file
    close(file)
    print kind "\t" test "\t" file
  }
  function end_ctest() {
    if (ctest != "") keep("ctest", ctest, block)
    ctest = ""
  }
  # CTest: " 3/21 Test  #3: wine.start.cp932 .....***Failed    5.12 sec",
  # then, for a failure, its output up to the next test that starts or ends
  # or the closing lines.
  /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
    end_ctest()
    if (($0 ~ /\*\*\*/ || $0 ~ / Not Run /) && $0 !~ /\*\*\*Skipped/) {
      ctest = $0
      sub(/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /, "", ctest)
      sub(/ .*/, "", ctest)
      block = $0 "\n"
    }
    next
  }
  /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ || /^The following tests FAILED:/ { end_ctest(); next }
  ctest != "" { block = block $0 "\n"; next }
  # node --test: "not ok 2 - name" at any depth, its YAML block closed by
  # "..." two spaces further in. A suite that failed only through its
  # tests is left out: its tests are listed themselves.
  node == "" && /^ *not ok [0-9]+ - / {
    indent = $0
    sub(/not ok.*/, "", indent)
    node = $0
    sub(/^ *not ok [0-9]+ - /, "", node)
    block = $0 "\n"
    next
  }
  node != "" {
    block = block $0 "\n"
    if ($0 == indent "  ...") {
      if (block !~ /failureType: .subtestsFailed./) keep("node", node, block)
      node = ""
    }
  }
  END {
    end_ctest()
    if (node != "") keep("node", node, block)
  }
' "$log" >"$dir/list"

if [ ! -s "$dir/list" ]; then
  echo "  [$name] the last $lines lines of $log:"
  tail -n "$lines" "$log" | sed "s/^/  [$name] | /"
  exit 0
fi
while IFS=$'\t' read -r kind test file; do
  total=$(wc -l <"$file")
  echo "  [$name] $test failed; its whole output ($total lines): $file"
  if [ "$kind" = node ]; then
    # What failed and where; the stack is in the file.
    awk '/^ *stack: \|-$/ { exit } { print }' "$file" | head -n "$lines" | sed "s/^/  [$name] | /"
    continue
  fi
  # A driver's or GoogleTest's failure lines that the tail leaves out.
  if [ "$total" -gt "$lines" ]; then
    head -n "$((total - lines))" "$file" | grep -E '^FAIL |: Failure$|^\[  FAILED  \]' | head -n 10 |
      sed "s/^/  [$name] | /"
    echo "  [$name] | ..."
  fi
  tail -n "$lines" "$file" | sed "s/^/  [$name] | /"
done <"$dir/list"
