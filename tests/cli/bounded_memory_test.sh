#!/bin/bash
# kelpo-dive under a tight address-space limit: floods of input, endless ones
# among them, are answered as soon as the answer is known, in a few megabytes;
# reading phrases takes no more stack than the default dive does.
# Usage: bounded_memory_test.sh KELPO_DIVE
set -u
dive=$1
# About twice what kelpo-dive needs for its default dive; reading everything
# in would need hundreds of megabytes.
limit_kb=16384
failures=0

# The input on standard input; expected status and standard error line (none
# when empty), then kelpo-dive's arguments. stack_kb, when set, limits the
# stack too.
check() {
  local name=$1 status=$2 line=$3
  shift 3
  local err got
  err=$( (ulimit -v "$limit_kb" && { [ -z "${stack_kb:-}" ] || ulimit -s "$stack_kb"; } &&
    exec "$dive" "$@") 2>&1 >/dev/null)
  got=$?
  if [ "$got" != "$status" ] || [ "$err" != "${line:+kelpo-dive: $line}" ]; then
    echo "FAIL: $name: status $got (expected $status), standard error: $err"
    return 1
  fi
  echo "ok: $name"
}

nul="line 1 of standard input holds a NUL byte"
many="入れすぎなんじゃｺﾞﾙｧ!! (more than 256 phrases; at most 256)"
long="文章が長いんじゃｺﾞﾙｧ!! (line 1 of standard input is"

check "/dev/zero" 2 "line 1 of '/dev/zero' holds a NUL byte" --phrases /dev/zero </dev/null ||
  failures=$((failures + 1))
head -c 200000000 /dev/zero | check "200 MB of NUL bytes" 2 "$nul" --phrases - ||
  failures=$((failures + 1))
yes ダイブ | check "an endless pipe" 1 "$many" --phrases - || failures=$((failures + 1))
seq 3000000 | check "3,000,000 lines" 1 "$many" --encoding cp932 --phrases - ||
  failures=$((failures + 1))
head -c 100000000 /dev/zero | tr '\0' x |
  check "a 100 MB line" 1 "$long 100000000 Shift-JIS bytes, wider than --width 60)" --phrases - ||
  failures=$((failures + 1))
# 9 bytes of UTF-8, 6 of Shift-JIS, over and over.
yes ダイブ | tr -d '\n' | head -c 99999999 |
  check "a 100 MB line of UTF-8" 1 "$long 66666666 Shift-JIS bytes, wider than --width 60)" \
    --phrases - || failures=$((failures + 1))
# The stack the default dive needs is enough to read phrases.
seq 3 | stack_kb=32 check "a 32 KiB stack" 0 "" --phrases - || failures=$((failures + 1))
# A setting out of range is the answer before any phrase.
yes | check "a bad setting" 1 "おのれが壊れとるんじゃｺﾞﾙｧ!! (--breakage is '10'; allowed 0 to 9)" \
  --breakage 10 --phrases - || failures=$((failures + 1))

[ "$failures" = 0 ] || echo "$failures of the cases failed"
exit $((failures > 0))
