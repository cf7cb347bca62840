#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# CI stage: the benchmark's model and scene at 4 MB, dumped in the plain and
# the converted form and checked against bench/checksums-small.txt. No
# timing is asserted; bench/run.sh installs what it needs. Then the
# assembler's benchmark (bench/asm.sh) at 2 MB, its checks only.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH_MB=4 BENCH_SEED=1 bash bench/run.sh --check
# The assembler at 2 MB: each plain dump, with and without the Exact lines,
# assembled back (the Exact ones to their input byte for byte).
BENCH_MB=2 BENCH_SEED=1 bash bench/asm.sh --check
