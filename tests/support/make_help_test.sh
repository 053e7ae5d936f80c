#!/bin/bash
# make help names every target a person types and only targets the
# Makefile has: each .PHONY target but the installers (deps-*) and the
# shared builds' parts (web-build, web-npm), one line each.
#   make_help_test.sh [MAKEFILE]
set -u
makefile=${1:-$(dirname "$0")/../../Makefile}
dir=$(dirname "$makefile")
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

help=$(make --no-print-directory -C "$dir" -f "$(basename "$makefile")" help) || fail "make help failed"
named=$(sed -n 's/^  \([a-z][a-z0-9-]*\)  .*/\1/p' <<<"$help" | sort)
# The .PHONY list, over its continued lines.
phony=$(sed -n '/^\.PHONY:/,/[^\\]$/p' "$makefile" | sed 's/^\.PHONY://; s/\\$//' | tr -s ' \t' '\n' |
  grep . | grep -v -e '^deps' -e '^web-build$' -e '^web-npm$' -e '^help$' | sort -u)
missing=$(comm -13 <(echo "$named") <(echo "$phony"))
extra=$(comm -23 <(echo "$named") <(echo "$phony"))
[ -z "$missing" ] || fail "make help lacks:" $missing
for target in $extra; do
  # One beyond .PHONY must still be a target.
  grep -q "^$target:" "$makefile" || fail "make help names $target, which the Makefile lacks"
done
[ "$(sort <<<"$named" | uniq -d)" = "" ] || fail "make help names a target twice"
[ $failures -eq 0 ] && echo "ok   make help names the $(wc -l <<<"$named") targets a person types"
[ $failures -eq 0 ]
