#!/bin/bash
# The fuzz smoke's slices of one count, together, check exactly the inputs
# of the whole: the same number of inputs, runs, texts, refusals and model
# comparisons; a slice run twice counts the same; a bad slice is refused;
# a seed from the environment checks other inputs.
#   smoke_slices_test.sh KELPO_FUZZ_SMOKE CORPUS_DIR
set -u
smoke=$1 corpus=$2 inputs=301
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }
# The five counts of a run's "kelpo fuzz:" line, space-separated.
counts() { "$smoke" "$@" 2>&1 >/dev/null | sed -n 's/^kelpo fuzz: //p' | tr -cs '0-9' ' ' | sed 's/^ //; s/ $//'; }
sum() { awk '{ for (i = 1; i <= NF; i++) s[i] += $i } END { for (i = 1; i <= NF; i++) printf "%s%d", (i > 1 ? " " : ""), s[i] }'; }

whole=$(counts "$corpus" $inputs)
[ -n "$whole" ] || fail "the whole run printed no counts"
for n in 3 7; do
  parts=$(for k in $(seq 1 $n); do counts --slice "$k/$n" "$corpus" $inputs; echo; done | grep . | sum)
  [ "$parts" = "$whole" ] || fail "$n slices counted '$parts', the whole '$whole'"
done
[ "$(counts --slice 2/3 "$corpus" $inputs)" = "$(counts --slice 2/3 "$corpus" $inputs)" ] ||
  fail "slice 2/3 counted differently on a second run"
for bad in 0/3 4/3 3 a/b 1/0 1/3x; do
  "$smoke" --slice "$bad" "$corpus" 10 >/dev/null 2>&1
  [ $? -eq 2 ] || fail "--slice $bad was not refused with status 2"
done
# KELPO_FUZZ_SEED seeds the generated inputs instead: the same seed checks
# the same runs, another seed other runs; a seed that is no number is refused.
seeded=$(KELPO_FUZZ_SEED=12345 counts "$corpus" $inputs)
[ "$seeded" = "$(KELPO_FUZZ_SEED=12345 counts "$corpus" $inputs)" ] ||
  fail "KELPO_FUZZ_SEED=12345 counted differently on a second run"
[ -n "$seeded" ] && [ "$seeded" != "$whole" ] || fail "KELPO_FUZZ_SEED=12345 counted '$seeded', as the fixed seed"
"$smoke" "$corpus" 1 2>&1 | grep -q '^smoke: seed 461263106159$' || fail "the fixed seed is not printed"
for bad in x 12x -1 99999999999999999999999; do
  KELPO_FUZZ_SEED=$bad "$smoke" "$corpus" 10 >/dev/null 2>&1
  [ $? -eq 2 ] || fail "KELPO_FUZZ_SEED=$bad was not refused with status 2"
done
[ $failures -eq 0 ] && echo "ok   the slices of $inputs inputs and the corpus make the whole: $whole"
[ $failures -eq 0 ]
