#!/usr/bin/env bash
# Fuzzing stage: builds the libFuzzer target with clang (ASan and UBSan) and
# feeds it fuzzed configurations and BOB files on all cores for a fixed
# time: first inputs of up to 8 KiB from the golden cases, then inputs of
# up to 1 MiB from the worst inputs of bench/worst/, where effects of the
# whole run (a budget, a time that grows faster than the input) show. Any
# crash, sanitizer report, leak, timeout, running out of memory or broken
# bound (the target aborts; its bounds include the dump's size and the
# time per input byte) fails the stage; the input that did it is kept in
# build-fuzz/fuzz-artifacts/ (docs/robustness.md: how to replay it, how to
# fuzz longer).
#   TESSEL_FUZZ_SECONDS  fuzzing time in seconds (default 150, so that the
#                        whole stage with the build takes about 3 minutes)
#   TESSEL_FUZZ_LONG_SECONDS  of which with inputs of up to 1 MiB (default
#                        a third)
#   TESSEL_FUZZ_JOBS     parallel fuzzing processes (default: all cores)
#   TESSEL_FUZZ_BUILD    build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
seconds=${TESSEL_FUZZ_SECONDS:-150}
long_seconds=${TESSEL_FUZZ_LONG_SECONDS:-$((seconds / 3))}
jobs=${TESSEL_FUZZ_JOBS:-$(nproc)}
build=${TESSEL_FUZZ_BUILD:-build-fuzz}

# shellcheck source=packages.sh
source .ci/packages.sh
install_missing cmake ninja-build clang-14 libclang-rt-14-dev llvm-14

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_FUZZ=ON -DTESSEL_SANITIZE=ON -DTESSEL_TESTS=OFF
cmake --build "$build" --target fuzz_run make_fuzz_corpus

seeds=$build/fuzz-seeds
long_seeds=$build/fuzz-seeds-long
corpus=$build/fuzz-corpus
long_corpus=$build/fuzz-corpus-long
artifacts=$build/fuzz-artifacts
rm -rf "$seeds" "$long_seeds" "$artifacts"
mkdir -p "$corpus" "$long_corpus" "$artifacts"
"$build/tests/fuzz/make_fuzz_corpus" "$seeds" "$long_seeds"

# One part of the stage: fuzz <seconds> <max_len> <len_control> <timeout> <log> <corpus> <seed folders>...
# (len_control 0: inputs of any length up to max_len from the start; the
# timeout is for one input, which runs twice: in one piece and in pieces).
# Fork mode: one shared corpus, one total count, and the first finding of
# any kind ends the run with a non-zero status (timeouts and running out of
# memory are not ignored).
fuzz() {
  local time=$1 max_len=$2 len_control=$3 timeout=$4 log=$5
  shift 5
  echo "== fuzzing for ${time}s with $jobs processes, inputs of up to $max_len bytes"
  local status=0
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$build/tests/fuzz/fuzz_run" -fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -max_total_time="$time" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$max_len" -len_control="$len_control" \
    -dict=tests/fuzz/tags.dict -artifact_prefix="$artifacts/" "$@" >"$log" 2>&1 || status=$?
  local executions findings
  executions=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  findings=$(find "$artifacts" -type f | wc -l)
  echo "== ${executions:-0} inputs run, status $status, $findings findings in $artifacts"
  if ((status != 0 || findings != 0)) ||
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|tessel fuzz:' "$log"; then
    grep -E -B2 -A30 'ERROR: |runtime error:|tessel fuzz:' "$log" | head -80 || tail -40 "$log"
    echo "== fuzzing found a problem; replay it with: $build/tests/fuzz/fuzz_run $artifacts/<file>"
    exit 1
  fi
}

fuzz $((seconds - long_seconds)) 8192 100 10 "$build/fuzz.log" "$corpus" "$seeds"
# Long inputs keep a corpus of their own; the short one seeds it too.
fuzz "$long_seconds" 1048576 0 30 "$build/fuzz-long.log" "$long_corpus" "$long_seeds" "$corpus"
