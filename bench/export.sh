#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# The export benchmark: builds tessel (Release), generates the benchmark's
# large model (tools/gen_large model), and times exporting it to OBJ and to
# glTF against dumping it, with the benchmark's configuration
# (bench/model.ini). Prints the median wall time and peak resident memory
# of each; the targets are an export no slower than the dump and with a
# peak no higher than the dump's (missed targets are shown, not failed).
#
#   bench/export.sh
#
# Settings (environment):
#   BENCH_MB     size of the model in MB of 10^6 bytes (default 100)
#   BENCH_SEED   seed of the generator (default 1)
#   BENCH_RUNS   timed runs per case, median shown (default 3)
#   BENCH_BUILD  build directory (default build-bench in the repository)
#   TMPDIR       where the work directory is made (default /tmp)
set -euo pipefail
# shellcheck disable=SC2034  # read by common.sh
default_runs=3
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
# name | tessel's arguments before the input | the file it writes
cases=(
  "dump||model.dmp"
  "obj|--export obj|model.obj model.mtl"
  "gltf|--export gltf|model.glb"
)

need_gnu_time

echo "== building Release in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF >/dev/null
cmake --build "$build" --target tessel gen_large >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "== generating the ${mb} MB model, seed $seed, in $work"
"$build/tools/gen_large" model "$mb" "$seed" "$work/model.bob"
cp "$build/tessel" "$work/tessel"
cp "$repo/bench/model.ini" "$work/tessel.ini"

echo "== a warm-up run of each, then $runs timed runs each, the cases in turn"
for entry in "${cases[@]}"; do
  IFS='|' read -r name args files <<<"$entry"
  # shellcheck disable=SC2086
  (cd "$work" && ./tessel $args model.bob >/dev/null)
  : >"$work/$name.samples"
done
for ((r = 0; r < runs; ++r)); do
  for entry in "${cases[@]}"; do
    IFS='|' read -r name args files <<<"$entry"
    # shellcheck disable=SC2086
    timed_run "$work/$name.samples" "$work" ./tessel $args model.bob
  done
done

echo
echo "tessel export benchmark: $(awk -v b="$(stat -c %s "$work/model.bob")" 'BEGIN { printf "%.1f", b / 1e6 }') MB model, seed $seed, median of $runs runs, $(nproc) cores"
echo "(MB = 10^6 bytes; targets: time <= the dump's, peak <= the dump's)"
printf '%-6s %8s %9s %8s %8s %8s  %s\n' case "out MB" "wall s" "peak MB" "t/dump" "p/dump" targets
dump_t=$(median "$work/dump.samples" 1)
dump_p=$(median "$work/dump.samples" 2)
for entry in "${cases[@]}"; do
  IFS='|' read -r name args files <<<"$entry"
  out_bytes=0
  for file in $files; do out_bytes=$((out_bytes + $(stat -c %s "$work/$file"))); done
  t=$(median "$work/$name.samples" 1)
  p=$(median "$work/$name.samples" 2)
  time_ok=$(verdict "$t <= $dump_t")
  mem_ok=$(verdict "$p <= $dump_p")
  awk -v n="$name" -v o="$out_bytes" -v t="$t" -v p="$p" -v dt="$dump_t" -v dp="$dump_p" -v tv="$time_ok" -v mv="$mem_ok" \
    'BEGIN { printf "%-6s %8.1f %9.3f %8.1f %8.2f %8.2f  time %s, memory %s\n", n, o / 1e6, t, p * 1024 / 1e6, t / dt, p / dp, tv, mv }'
done
