#!/usr/bin/env bash
# Fuzzing stage: builds the libFuzzer targets with clang (ASan and UBSan)
# and feeds them on all cores for a fixed time: tessel's (fuzz_run) fuzzed
# configurations and BOB files, first inputs of up to 8 KiB from the golden
# cases, then inputs of up to 1 MiB from the worst inputs of bench/worst/,
# where effects of the whole run (a budget, a time that grows faster than
# the input) show; then the assembler's (fuzz_asm) fuzzed dumps of up to
# 8 KiB from the golden cases' dumps in both forms, with and without the
# Exact lines (its bounds: tests/fuzz/asm_fuzz_input.h). Any
# crash, sanitizer report, leak, timeout, running out of memory or broken
# bound (the target aborts; its bounds include the dump's size and the
# time per input byte) fails the stage; the input that did it is kept in
# build-fuzz/fuzz-artifacts/ (docs/robustness.md: how to replay it, how to
# fuzz longer).
#   TESSEL_FUZZ_SECONDS  fuzzing time in seconds (default 150, so that the
#                        whole stage with the build takes about 3 minutes)
#   TESSEL_FUZZ_LONG_SECONDS  of which with inputs of up to 1 MiB (default
#                        a third)
#   TESSEL_FUZZ_ASM_SECONDS  fuzzing time of the assembler in seconds, on
#                        top of the above (default 60)
#   TESSEL_FUZZ_JOBS     parallel fuzzing processes (default: all cores)
#   TESSEL_FUZZ_BUILD    build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
seconds=${TESSEL_FUZZ_SECONDS:-150}
long_seconds=${TESSEL_FUZZ_LONG_SECONDS:-$((seconds / 3))}
asm_seconds=${TESSEL_FUZZ_ASM_SECONDS:-60}
jobs=${TESSEL_FUZZ_JOBS:-$(nproc)}
build=${TESSEL_FUZZ_BUILD:-build-fuzz}

# shellcheck source=packages.sh
source .ci/packages.sh
install_missing cmake ninja-build clang-14 libclang-rt-14-dev llvm-14

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_FUZZ=ON -DTESSEL_SANITIZE=ON -DTESSEL_TESTS=OFF
cmake --build "$build" --target fuzz_run fuzz_asm make_fuzz_corpus

seeds=$build/fuzz-seeds
long_seeds=$build/fuzz-seeds-long
corpus=$build/fuzz-corpus
long_corpus=$build/fuzz-corpus-long
asm_seeds=$build/fuzz-seeds-asm
asm_corpus=$build/fuzz-corpus-asm
artifacts=$build/fuzz-artifacts
rm -rf "$seeds" "$long_seeds" "$asm_seeds" "$artifacts"
mkdir -p "$corpus" "$long_corpus" "$asm_corpus" "$artifacts"
"$build/tests/fuzz/make_fuzz_corpus" "$seeds" "$long_seeds"
"$build/tests/fuzz/make_fuzz_corpus" --asm "$asm_seeds"

# One part of the stage: fuzz <target> <dictionary> <seconds> <max_len> <len_control> <timeout> <log> <corpus> <seed folders>...
# (len_control 0: inputs of any length up to max_len from the start; the
# timeout is for one input, which runs twice: in one piece and in pieces).
# Fork mode: one shared corpus, one total count, and the first finding of
# any kind ends the run with a non-zero status (timeouts and running out of
# memory are not ignored).
fuzz() {
  local target=$1 dict=$2 time=$3 max_len=$4 len_control=$5 timeout=$6 log=$7
  shift 7
  echo "== fuzzing $target for ${time}s with $jobs processes, inputs of up to $max_len bytes"
  local status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tests/fuzz/$target" -fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -max_total_time="$time" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$max_len" -len_control="$len_control" \
    -dict="$dict" -artifact_prefix="$artifacts/" "$@" >"$log" 2>&1 || status=$?
  local executions findings
  executions=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  findings=$(find "$artifacts" -type f | wc -l)
  echo "== ${executions:-0} inputs run, status $status, $findings findings in $artifacts"
  if ((status != 0 || findings != 0)) ||
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|tessel fuzz:' "$log"; then
    grep -E -B2 -A30 'ERROR: |runtime error:|tessel fuzz:' "$log" | head -80 || tail -40 "$log"
    echo "== fuzzing found a problem; replay it with: $build/tests/fuzz/$target $artifacts/<file>"
    exit 1
  fi
}

fuzz fuzz_run tests/fuzz/tags.dict $((seconds - long_seconds)) 8192 100 10 "$build/fuzz.log" "$corpus" "$seeds"
# Long inputs keep a corpus of their own; the short one seeds it too.
fuzz fuzz_run tests/fuzz/tags.dict "$long_seconds" 1048576 0 30 "$build/fuzz-long.log" "$long_corpus" "$long_seeds" "$corpus"
fuzz fuzz_asm tests/fuzz/dump.dict "$asm_seconds" 8192 100 10 "$build/fuzz-asm.log" "$asm_corpus" "$asm_seeds"
