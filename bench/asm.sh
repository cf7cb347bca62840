#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# The assembler's benchmark: builds tessel and tessel-asm (Release),
# generates the benchmark's large model and scene (tools/gen_large, the
# seeds and configurations of bench/run.sh), dumps each in the plain form,
# without and with the Exact lines (Exact=On), and assembles every dump back
# with tessel-asm. Prints the median wall time and peak resident memory of
# the dump and of the assembly, on all cores and pinned to one
# (taskset -c 0); the target is an assembly within 2 x the dump's time
# (missed targets are shown, not failed). Checks what comes back: the model
# of an Exact dump is its input byte for byte, and the model of a dump
# without them dumps again to the same dump.
#
#   bench/asm.sh            timings, table, checks
#   bench/asm.sh --check    dumps, assemblies and checks only, no timing (CI)
#
# Settings (environment):
#   BENCH_MB     size of each input in MB of 10^6 bytes (default 100)
#   BENCH_SEED   seed of the generator (default 1)
#   BENCH_RUNS   timed runs per program, case and core setting, median
#                shown (default 3)
#   BENCH_BUILD  build directory (default build-bench in the repository)
#   TMPDIR       where the work directory is made (default /tmp)
#
# The exit code is 1 when a check fails, 0 otherwise.
set -euo pipefail
# shellcheck disable=SC2034  # read by common.sh
default_runs=3
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
mode=full
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: bench/asm.sh [--check]" >&2; exit 2 ;;
esac
# <input>-<form>: plain without the Exact lines, exact with them.
cases=(model-plain model-exact scene-plain scene-exact)

[[ $mode == full ]] && need_gnu_time

echo "== building Release in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF >/dev/null
cmake --build "$build" --target tessel tessel-asm gen_large >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-asm-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "== generating ${mb} MB inputs, seed $seed, in $work"
"$build/tools/gen_large" model "$mb" "$seed" "$work/model.bob"
"$build/tools/gen_large" scene "$mb" "$seed" "$work/scene.bob"

# ---- the cases ----------------------------------------------------------------------

# A case's folder holds tessel, tessel-asm and the configuration as
# tessel.ini beside them, the input, and back/, where its dump is assembled
# (so that the model written does not replace the input) and dumped again.
prepare_case() {
  local name=$1 kind=${1%%-*} form=${1#*-} exact=Off dir
  [[ $form == exact ]] && exact=On
  for dir in "$work/$name" "$work/$name/back"; do
    mkdir -p "$dir"
    cp "$build/tessel" "$build/tessel-asm" "$dir/"
    sed "s/^Convert=.*/Convert=Off\nExact=$exact/" "$repo/bench/$kind.ini" >"$dir/tessel.ini"
  done
  ln -f "$work/$kind.bob" "$work/$name/$kind.bob" 2>/dev/null || cp "$work/$kind.bob" "$work/$name/$kind.bob"
}

dump_case() { (cd "$work/$1" && ./tessel "${1%%-*}.bob" >/dev/null); }

# The dump moved to back/ (each timed assembly reads it there).
assemble_case() {
  local kind=${1%%-*}
  ln -f "$work/$1/$kind.dmp" "$work/$1/back/$kind.dmp"
  (cd "$work/$1/back" && ./tessel-asm "$kind.dmp" >/dev/null)
}

# An Exact dump gives its input back byte for byte; a dump without the
# Exact lines gives a model whose dump is that dump.
check_case() {
  local name=$1 kind=${1%%-*} dir=$work/$1
  if [[ $name == *-exact ]]; then
    cmp -s "$dir/$kind.bob" "$dir/back/$kind.bob" && { echo "input back"; return 0; }
    echo "NOT THE INPUT"
    return 1
  fi
  mv "$dir/back/$kind.dmp" "$dir/back/$kind.dmp.assembled"
  (cd "$dir/back" && ./tessel "$kind.bob" >/dev/null)
  cmp -s "$dir/$kind.dmp" "$dir/back/$kind.dmp" && { echo "dumps again"; return 0; }
  echo "DUMPS OTHERWISE"
  return 1
}

# ---- timing -------------------------------------------------------------------------

# The dump and the assembly take turns, so that both meet the same load.
time_case() { # <case> <cores: all or one>
  local name=$1 cores=$2 kind=${1%%-*} r
  local pin=()
  [[ $cores == one ]] && pin=(taskset -c 0)
  : >"$work/$name-$cores.dump"
  : >"$work/$name-$cores.asm"
  for ((r = 0; r < runs; ++r)); do
    timed_run "$work/$name-$cores.dump" "$work/$name" "${pin[@]}" ./tessel "$kind.bob"
    timed_run "$work/$name-$cores.asm" "$work/$name/back" "${pin[@]}" ./tessel-asm "$kind.dmp"
  done
}

print_row() { # <case> <cores> <check>
  local name=$1 cores=$2 kind=${1%%-*}
  local in_bytes dump_bytes dt dp at ap
  in_bytes=$(stat -c %s "$work/$kind.bob")
  dump_bytes=$(stat -c %s "$work/$name/$kind.dmp")
  dt=$(median "$work/$name-$cores.dump" 1)
  dp=$(median "$work/$name-$cores.dump" 2)
  at=$(median "$work/$name-$cores.asm" 1)
  ap=$(median "$work/$name-$cores.asm" 2)
  awk -v n="$name" -v c="$cores" -v i="$in_bytes" -v o="$dump_bytes" -v dt="$dt" -v dp="$dp" -v at="$at" -v ap="$ap" \
    -v k="$3" -v tv="$(verdict "$at <= 2 * $dt")" 'BEGIN {
    printf "%-12s %-5s %7.1f %8.1f %7.3f %7.3f %8.2f %9.1f %9.1f  %-12s time %s\n",
           n, c, i / 1e6, o / 1e6, dt, at, at / dt, dp * 1024 / 1e6, ap * 1024 / 1e6, k, tv
  }'
}

# ---- the run ------------------------------------------------------------------------

status=0
declare -A checked
for name in "${cases[@]}"; do
  prepare_case "$name"
  dump_case "$name"
  assemble_case "$name"
  checked[$name]=$(check_case "$name") || status=1
  echo "== $name: ${checked[$name]}"
  ln -f "$work/$name/${name%%-*}.dmp" "$work/$name/back/${name%%-*}.dmp"
done
if [[ $mode == full ]]; then
  echo "== timing: $runs runs each, on all cores and on one"
  for name in "${cases[@]}"; do
    for cores in all one; do time_case "$name" "$cores"; done
  done
  echo
  echo "tessel-asm benchmark: ${mb} MB inputs, seed $seed, median of $runs runs, $(nproc) cores"
  echo "(MB = 10^6 bytes; target: the assembly within 2 x the dump's time)"
  printf '%-12s %-5s %7s %8s %7s %7s %8s %9s %9s  %-12s %s\n' \
    case cores "in MB" "dump MB" "dump s" "asm s" asm/dump "dump peak" "asm peak" check target
  for name in "${cases[@]}"; do
    for cores in all one; do print_row "$name" "$cores" "${checked[$name]}"; done
  done
fi
exit $status
