#!/bin/sh
# Builds the libFuzzer engine fuzzer with clang (ASan + UBSan) and runs it
# for the given number of seconds (default 60) on a fresh copy of the seed
# corpus. Crashing inputs land in build/fuzz/artifacts/.
#
#   fuzz/run-fuzzer.sh [seconds]
# Environment: KELPO_FUZZ_BUILD (build dir, default build/fuzz),
#              CXX (default clang++), JOBS (build jobs, default 4),
#              KELPO_FUZZ_SEED (libFuzzer's -seed; one from the clock, which
#              libFuzzer prints as "Seed:", when unset).
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELPO_FUZZ_BUILD:-$root/build/fuzz}
cxx=${CXX:-clang++}
case $cxx in *clang*) ;; *) cxx=clang++ ;; esac

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELPO_SANITIZE=ON -DKELPO_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target kelpo-fuzz -j "${JOBS:-4}"

work=$build/corpus-run
rm -rf "$work"
mkdir -p "$work" "$build/artifacts"
cp "$root"/fuzz/corpus/* "$work"/

log=$build/fuzz.log
status=0
# A seed is a number: unquoted, the option is one word or none.
seed=${KELPO_FUZZ_SEED:+-seed=$KELPO_FUZZ_SEED}
# shellcheck disable=SC2086
"$build/fuzz/kelpo-fuzz" $seed -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
  -dict="$root/fuzz/dive.dict" -artifact_prefix="$build/artifacts/" "$work" >"$log" 2>&1 || status=$?

tail -n 30 "$log"
echo "----"
echo "seed:          $(sed -n 's/^INFO: Seed: *//p' "$log" | head -n 1)"
echo "time:          $seconds s"
echo "executions:    $(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
echo "runs checked:  $(sed -n 's/^kelpo fuzz: .*inputs, \([0-9]*\) runs checked.*/\1/p' "$log" | tail -n 1)"
echo "model:         $(sed -n 's/^kelpo fuzz: .* \([0-9]*\) compared with the model.*/\1/p' "$log" | tail -n 1) runs compared with the model"
echo "corpus:        $(ls "$work" | wc -l) inputs in $work"
echo "log:           $log"
exit "$status"
