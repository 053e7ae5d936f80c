#!/bin/bash
# kelpo-dive's man page and the README's kelpo-dive section say the same:
# the page has its sections and renders without a warning; the README names
# the options --help gives, the exit statuses --help gives and the page's
# examples, line for line; and every example runs.
# Usage: man_page_test.sh MAN_PAGE README KELPO_DIVE
set -u
page=$1
readme=$2
dive=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
same() {  # what, expected (one item a line), got
  [ "$2" = "$3" ] || fail "$1 differ: $(diff <(echo "$2") <(echo "$3") | grep '^[<>]' | tr '\n' ' ')"
}

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
same "the page's sections" "NAME
SYNOPSIS
DESCRIPTION
OPTIONS
EXIT STATUS
OUTPUT
LIMITS
EXAMPLES
SEE ALSO" "$sections"
warnings=$(preconv -e UTF-8 "$page" | groff -man -ww -z -Tutf8 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"

# The README's section, up to the next one.
section=$(awk '/^## kelpo-dive$/ {on = 1; next} /^## / {on = 0} on' "$readme")
[ -n "$section" ] || fail "no kelpo-dive section in $readme"
help=$("$dive" --help)

help_options=$(sed -n 's/^  \(-h, \)\{0,1\}\(--[a-z]*\).*/\2/p' <<<"$help" | sort)
readme_options=$(awk '/^Options:/ {on = 1} on {print} /tells what each does/ {exit}' <<<"$section" |
  grep -o -- '--[a-z]*' | sort -u)
same "options (--help, README)" "$help_options" "$readme_options"

help_statuses=$(awk '/^Exit status:/ {on = 1; next} on' <<<"$help" | sed -n 's/^  \([0-9]\)  .*/\1/p')
readme_statuses=$(sed -n 's/^ *| \([0-9]\) | .*/\1/p' <<<"$section")
same "exit statuses (--help, README)" "$help_statuses" "$readme_statuses"

page_examples=$(awk '/^\.SH EXAMPLES/ {on = 1} on && /^\.fi/ {exit} on && started {print} on && /^\.nf/ {started = 1}' "$page" |
  sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g')
readme_examples=$(awk '/^```sh$/ {on = 1; next} on && /^```$/ {exit} on' <<<"$section")
same "examples (page, README)" "$page_examples" "$readme_examples"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-man.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
printf '\x83\x5f\x83\x43\x83\x75\r\nab\r\n' >"$tmp/list.txt"  # ダイブ, ab in Shift-JIS
dive_dir=$(cd "$(dirname "$dive")" && pwd)
while IFS= read -r example; do
  [ -n "$example" ] || continue
  out=$(cd "$tmp" && PATH="$dive_dir:$PATH" bash -c "$example" 2>&1)
  status=$?
  [ "$status" = 0 ] && [ -n "$out" ] || fail "example '$example': status $status, $out"
done <<<"$page_examples"

[ "$failures" = 0 ] || echo "$failures checks failed"
exit $((failures > 0))
