#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# CI stage: the benchmark's model and scene at 4 MB, dumped in the plain and
# the converted form and checked against bench/checksums-small.txt. No
# timing is asserted; bench/run.sh installs what it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH_MB=4 BENCH_SEED=1 bash bench/run.sh --check
