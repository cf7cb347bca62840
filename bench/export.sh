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
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
mb=${BENCH_MB:-100}
seed=${BENCH_SEED:-1}
runs=${BENCH_RUNS:-3}
build=${BENCH_BUILD:-$repo/build-bench}
# name | tessel's arguments before the input | the file it writes
cases=(
  "dump||model.dmp"
  "obj|--export obj|model.obj model.mtl"
  "gltf|--export gltf|model.glb"
)

if [[ ! -x /usr/bin/time ]]; then
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time >/dev/null ||
      { DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time >/dev/null; }
  else
    echo "bench: please install GNU time (/usr/bin/time)" >&2
    exit 1
  fi
fi

echo "== building Release in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF >/dev/null
cmake --build "$build" --target tessel gen_large >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "== generating the ${mb} MB model, seed $seed, in $work"
"$build/tools/gen_large" model "$mb" "$seed" "$work/model.bob"
cp "$build/tessel" "$work/tessel"
cp "$repo/bench/model.ini" "$work/tessel.ini"

# run_case <name> <arguments>: one run; appends "<seconds> <peak KB>" to
# the case's samples.
run_case() {
  local name=$1 args=$2 start end
  start=$EPOCHREALTIME
  # shellcheck disable=SC2086
  (cd "$work" && /usr/bin/time -f %M -o "$work/rss" ./tessel $args model.bob >/dev/null)
  end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$work/rss")" | awk '{ printf "%.4f %d\n", $2 - $1, $3 }' >>"$work/$name.samples"
}

median() { # <file> <column>
  sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

echo "== a warm-up run of each, then $runs timed runs each, the cases in turn"
for entry in "${cases[@]}"; do
  IFS='|' read -r name args files <<<"$entry"
  (cd "$work" && ./tessel $args model.bob >/dev/null)
  : >"$work/$name.samples"
done
for ((r = 0; r < runs; ++r)); do
  for entry in "${cases[@]}"; do
    IFS='|' read -r name args files <<<"$entry"
    run_case "$name" "$args"
  done
done

verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }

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
