#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# The worst inputs: builds tessel and bobgen (Release), makes each input
# described in bench/worst/*.txt (bobgen's fixture language, about 1 MB
# each) and dumps it with bench/worst/worst.ini, with Convert=On and Off.
# Prints for each its dump's bytes per input byte, the time per MB of
# input (median of the runs) and the peak resident memory, beside the
# bounds of docs/robustness.md. The inputs are made in a temporary folder
# and removed at the end.
#
#   bench/worst.sh
#
# Settings (environment): WORST_RUNS (timed runs per case, default 3),
# WORST_SCALE (each input that many times over, one after the other:
# default 1; 10 shows that the time per MB stays), BENCH_BUILD (build
# folder, default build-bench), TMPDIR.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
runs=${WORST_RUNS:-3}
scale=${WORST_SCALE:-1}
build=${BENCH_BUILD:-$repo/build-bench}

[[ -x /usr/bin/time ]] || { echo "worst: /usr/bin/time is needed (package time)" >&2; exit 1; }
echo "== building Release in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF >/dev/null
cmake --build "$build" --target tessel bobgen >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-worst.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$build/tessel" "$work/tessel"

# One run: "<seconds> <peak KB>"; /usr/bin/time gives the peak, its
# seconds are too coarse for runs this short.
timed_run() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/time.txt" "$work/tessel" "$work/input.bob" >/dev/null
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(cat "$work/time.txt")" | awk '{ printf "%.6f %s\n", $1 / 1e6, $2 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-24s %-7s %9s %10s %10s %9s %9s\n' case convert "in MB" "out MB" "out/in" "s/MB" "peak MB"
for description in "$repo"/bench/worst/*.txt; do
  name=$(basename "$description" .txt)
  { echo "repeat $scale {"; cat "$description"; echo "}"; } >"$work/input.txt"
  "$build/tools/bobgen" "$work/input.txt" "$work/input.bob"
  in_bytes=$(stat -c %s "$work/input.bob")
  for convert in On Off; do
    sed "s/^Convert=.*/Convert=$convert/" "$repo/bench/worst/worst.ini" >"$work/tessel.ini"
    : >"$work/runs.txt"
    for ((run = 0; run < runs; run++)); do timed_run >>"$work/runs.txt"; done
    seconds=$(cut -d' ' -f1 "$work/runs.txt" | median)
    peak_kb=$(cut -d' ' -f2 "$work/runs.txt" | median)
    out_bytes=$(stat -c %s "$work/input.dmp")
    awk -v n="$name" -v c="$convert" -v i="$in_bytes" -v o="$out_bytes" -v s="$seconds" -v p="$peak_kb" 'BEGIN {
      printf "%-24s %-7s %9.2f %10.2f %10.2f %9.3f %9.1f\n", n, c, i / 1e6, o / 1e6, o / i, s / (i / 1e6), p / 1024 }'
  done
done
echo "bounds: dump <= 32 bytes per input byte (+ G/4 and E/24 for long formats and texts) + 1 KiB"
