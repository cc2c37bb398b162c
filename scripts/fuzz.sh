#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a while.
#   scripts/fuzz.sh [seconds-per-target]     default 60
# Each target starts from a copy of its checked-in seed corpus in a scratch directory,
# so a run never writes into the repository. Any crash, sanitizer report, failed
# property, timeout or memory blow-up stops that target and makes the script exit 1;
# the input that caused it is kept under build/fuzz/findings/<target>/.
# FUZZ_TARGETS="numtext offset" limits the run to some targets; FUZZ_LOGS=<dir> keeps
# the libFuzzer logs somewhere other than build/fuzz; FUZZ_KEEP=<dir> keeps the grown
# corpora in <dir>/<target>, e.g. to replay them against another build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
targets=${FUZZ_TARGETS:-numtext convert offset cli paste plan extended}
build=$root/build/fuzz
mkdir -p "${FUZZ_LOGS:-$build}"

for tool in clang++ llvm-symbolizer; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool not found (apt-get install clang llvm libclang-rt-14-dev)" >&2; exit 2; }
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/zavcalc-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# Targets run side by side, one per core (FUZZ_JOBS to change): each gets the full
# time on a core of its own, and the run takes a fraction of the time.
jobs_max=${FUZZ_JOBS:-$(nproc)}

run_target() {
  local t=$1 log result execs start
  mkdir -p "$work/$t" "$build/findings/$t"
  cp "$root/fuzz/corpus/$t/"* "$work/$t/"
  log=${FUZZ_LOGS:-$build}/fuzz_$t.log
  echo "== fuzz_$t for ${seconds}s (log: $log)"
  start=$(date +%s)
  if "$build/fuzz/fuzz_$t" "$work/$t" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -use_value_profile=1 -dict="$root/fuzz/fields.dict" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t/" >"$log" 2>&1; then
    result=ok
  else
    result="FOUND (exit $?)"
    grep -E 'ERROR|PROPERTY FAILED|runtime error|detail:|Test unit written' "$log" | head -20 || true
  fi
  if [ -n "${FUZZ_KEEP:-}" ]; then
    mkdir -p "$FUZZ_KEEP/$t" && cp "$work/$t/"* "$FUZZ_KEEP/$t/"
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  echo "${execs:-0}" >"$work/$t.execs"
  echo "fuzz_$t: ${execs:-0} executions in $(( $(date +%s) - start ))s, corpus $(ls "$work/$t" | wc -l) inputs: $result" |
    tee "$work/$t.summary"
  [ "$result" = ok ]
}

for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  run_target "$t" &
done
wait

status=0
total=0
echo "== fuzz summary"
for t in $targets; do
  if [ -f "$work/$t.summary" ]; then
    cat "$work/$t.summary"
    grep -q ': ok$' "$work/$t.summary" || status=1
    total=$((total + $(cat "$work/$t.execs")))
  else
    echo "fuzz_$t: did not run"
    status=1
  fi
done
echo "total: $total executions"
exit $status
