#!/usr/bin/env bash
# Fuzzing stage: builds the libFuzzer target with clang (ASan and UBSan) and
# feeds it fuzzed configurations and BOB files on all cores for a fixed
# time. Any crash, sanitizer report, leak, timeout, running out of memory
# or broken bound (the target aborts) fails the stage; the input that did
# it is kept in build-fuzz/fuzz-artifacts/ (docs/robustness.md: how to
# replay it, how to fuzz longer).
#   TESSEL_FUZZ_SECONDS  fuzzing time in seconds (default 150, so that the
#                        whole stage with the build takes about 3 minutes)
#   TESSEL_FUZZ_JOBS     parallel fuzzing processes (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
seconds=${TESSEL_FUZZ_SECONDS:-150}
jobs=${TESSEL_FUZZ_JOBS:-$(nproc)}
build=build-fuzz

# shellcheck source=packages.sh
source .ci/packages.sh
install_missing cmake ninja-build clang-14 libclang-rt-14-dev llvm-14

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSEL_FUZZ=ON -DTESSEL_SANITIZE=ON -DTESSEL_TESTS=OFF
cmake --build "$build" --target fuzz_run make_fuzz_corpus

seeds=$build/fuzz-seeds
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
rm -rf "$seeds" "$artifacts"
mkdir -p "$corpus" "$artifacts"
"$build/tests/fuzz/make_fuzz_corpus" "$seeds"

# Fork mode: one shared corpus, one total count, and the first finding of
# any kind ends the run with a non-zero status (timeouts and running out of
# memory are not ignored).
echo "== fuzzing for ${seconds}s with $jobs processes"
status=0
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build/tests/fuzz/fuzz_run" -fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -dict=tests/fuzz/tags.dict -artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$build/fuzz.log" 2>&1 || status=$?

executions=$(grep -oE '^#[0-9]+' "$build/fuzz.log" | tail -1 | tr -d '#')
findings=$(find "$artifacts" -type f | wc -l)
echo "== ${executions:-0} inputs run, status $status, $findings findings in $artifacts"
if ((status != 0 || findings != 0)) ||
  grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|tessel fuzz:' "$build/fuzz.log"; then
  grep -E -B2 -A30 'ERROR: |runtime error:|tessel fuzz:' "$build/fuzz.log" | head -80 || tail -40 "$build/fuzz.log"
  echo "== fuzzing found a problem; replay it with: $build/tests/fuzz/fuzz_run $artifacts/<file>"
  exit 1
fi
