#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# The benchmark: builds tessel (Release), generates a large model and a
# large scene (tools/gen_large), dumps each in the plain and the converted
# form and compares the time with `cat` copying a file as large as the dump
# and with `xxd` reading the same input, on all cores, pinned to one core
# and pinned to two (cat pinned alike). Prints a table of medians with the
# spread of the runs and checks the four dumps against the recorded
# checksums.
#
#   bench/run.sh             full run: timings, table, checksums
#   bench/run.sh --check     dumps and checksums only, no timing (CI)
#   bench/run.sh --scaling   the plain model and scene at 1, 10, 100 and
#                            1000 MB on all cores: time per MB and t/cat
#
# Both sides write a fresh file in every timed run: tessel's previous dump
# and cat's previous copy are removed before the run, untimed, for writing
# over a file that is still being written back charges the truncation to
# whoever writes second; and the system's writing back of what the run
# before wrote is waited for (sync), so that neither side meets it.
#
# Settings (environment):
#   BENCH_MB     size of each input in MB of 10^6 bytes (default 100)
#   BENCH_SEED   seed of the generator (default 1)
#   BENCH_RUNS   timed runs per program, case and cores (default 5)
#   BENCH_CORES  the core settings timed (default "all one two")
#   BENCH_SIZES  the sizes of --scaling in MB (default "1 10 100 1000")
#   BENCH_BUILD  build directory (default build-bench in the repository)
#   BENCH_KEEP   1: keep the work directory with inputs and dumps
#   TMPDIR       where the work directory is made (default /tmp)
#
# Checksums: every bench/checksums*.txt starts with a line
# "# size <MB> seed <seed>" and holds `sha256sum` lines of the four dumps
# made with that size and seed. The exit code is 1 when a recorded checksum
# differs, 0 otherwise (missed speed targets are shown, not failed).
set -euo pipefail
# shellcheck disable=SC2034  # read by common.sh
default_runs=5
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
mode=full
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  --scaling) mode=scaling ;;
  *) echo "usage: bench/run.sh [--check | --scaling]" >&2; exit 2 ;;
esac
cases=(model-plain model-converted scene-plain scene-converted)
read -r -a core_settings <<<"${BENCH_CORES:-all one two}"
read -r -a scaling_sizes <<<"${BENCH_SIZES:-1 10 100 1000}"

# ---- tools -------------------------------------------------------------------

install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]] || ! command -v apt-get >/dev/null; then
    echo "bench: please install: ${missing[*]}" >&2
    return 1
  fi
  echo "== installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

need_tools() {
  local packages=()
  command -v cmake >/dev/null || packages+=(cmake)
  command -v ninja >/dev/null || packages+=(ninja-build)
  command -v g++ >/dev/null || command -v c++ >/dev/null || packages+=(g++)
  command -v sha256sum >/dev/null || packages+=(coreutils)
  if [[ $mode != check ]]; then
    [[ -x /usr/bin/time ]] || packages+=(time)
    command -v xxd >/dev/null || packages+=(xxd)
    command -v taskset >/dev/null || packages+=(util-linux)
  fi
  ((${#packages[@]} == 0)) || install_missing "${packages[@]}"
}

build_release() {
  echo "== building Release in $build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF >/dev/null
  cmake --build "$build" --target tessel gen_large >/dev/null
}

# ---- inputs and dumps ----------------------------------------------------------

generate_inputs() {
  echo "== generating ${mb} MB inputs, seed $seed, in $work"
  "$build/tools/gen_large" model "$mb" "$seed" "$work/model.bob"
  "$build/tools/gen_large" scene "$mb" "$seed" "$work/scene.bob"
}

# One folder per case with its own tessel and tessel.ini beside it and the
# input as model.bob or scene.bob, so that the dump's header line names the
# input the same way on every machine.
prepare_case() {
  local name=$1 kind=${1%%-*} form=${1#*-}
  local dir=$work/$name convert=Off
  [[ $form == converted ]] && convert=On
  mkdir -p "$dir"
  cp "$build/tessel" "$dir/tessel"
  sed "s/^Convert=.*/Convert=$convert/" "$repo/bench/$kind.ini" > "$dir/tessel.ini"
  ln -f "$work/$kind.bob" "$dir/$kind.bob" 2>/dev/null || cp "$work/$kind.bob" "$dir/$kind.bob"
}

run_tessel() {
  local name=$1
  (cd "$work/$name" && ./tessel "${name%%-*}.bob" >/dev/null)
}

dump_of() { echo "$work/$1/${1%%-*}.dmp"; }

# ---- checksums -------------------------------------------------------------------

recorded_checksums() {
  local file
  for file in "$repo"/bench/checksums*.txt; do
    [[ -f $file ]] || continue
    if [[ $(head -n 1 "$file") == "# size $mb seed $seed" ]]; then
      echo "$file"
      return
    fi
  done
}

# Compares the dumps with the recorded set for this size and seed; prints
# the sums and returns 1 on a difference.
check_checksums() {
  local actual=$work/checksums.txt name
  echo "# size $mb seed $seed" > "$actual"
  for name in "${cases[@]}"; do
    (cd "$work" && sha256sum "$name/${name%%-*}.dmp") >> "$actual"
  done
  local recorded
  recorded=$(recorded_checksums)
  if [[ -z $recorded ]]; then
    echo "== checksums: none recorded for size $mb seed $seed; these are the dumps' sums:"
    cat "$actual"
    return 0
  fi
  if diff -u "$recorded" "$actual"; then
    echo "== checksums: the four dumps match ${recorded#"$repo"/}"
    return 0
  fi
  echo "== checksums: DIFFERENT from ${recorded#"$repo"/} (above: - recorded, + now)"
  return 1
}

# ---- timing -------------------------------------------------------------------------

# The command prefix that pins a run to a core setting: all (none), one
# (core 0) or two (cores 0 and 1).
pin_prefix() {
  case $1 in
    all) ;;
    one) echo "taskset -c 0" ;;
    two) echo "taskset -c 0,1" ;;
    *) echo "bench: unknown core setting '$1' (all, one, two)" >&2; exit 2 ;;
  esac
}

# measure <samples> <output file> <command...>: runs the command with
# standard output to the file; appends "<seconds> <peak KB>" to samples.
measure() {
  local samples=$1 output=$2
  shift 2
  local start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@" > "$output"
  local end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$work/rss")" | awk '{printf "%.4f %d\n", $2 - $1, $3}' >> "$samples"
}

# time_case <case> <cores>: tessel and cat copying a file of the dump's
# size, taking turns run by run so that both meet the same load of the
# machine, each writing a fresh file once the system has written back
# what the run before wrote (sync, untimed). The samples go to
# <case>.<cores>.tessel and <case>.<cores>.cat.
time_case() {
  local name=$1 cores=$2 dir=$work/$1 dump prefix
  dump=$(dump_of "$name")
  prefix=$(pin_prefix "$cores")
  cp "$dump" "$work/dumpcopy"
  local tessel_samples=$work/$name.$cores.tessel cat_samples=$work/$name.$cores.cat
  : > "$tessel_samples"
  : > "$cat_samples"
  local r
  for ((r = 0; r < runs; ++r)); do
    rm -f "$dump"
    sync
    # shellcheck disable=SC2086  # the prefix is words
    (cd "$dir" && measure "$tessel_samples" /dev/null $prefix ./tessel "${name%%-*}.bob")
    rm -f "$work/catout"
    sync
    # shellcheck disable=SC2086
    measure "$cat_samples" "$work/catout" $prefix cat "$work/dumpcopy"
  done
  rm -f "$work/dumpcopy" "$work/catout"
}

time_xxd() {
  local kind=$1 r
  : > "$work/$kind.xxd"
  for ((r = 0; r < runs; ++r)); do measure "$work/$kind.xxd" /dev/null xxd "$work/$kind.bob"; done
}

# ---- the table ----------------------------------------------------------------------

# The time limit of a core setting, as a multiple of cat's time.
cat_limit() {
  case $1 in
    all) echo 1.5 ;;
    one) echo 3 ;;
    two) echo 2 ;;
  esac
}

# The smallest and the largest of a column, as "min-max".
spread() { # <file> <column> <format>
  sort -g -k "$2,$2" "$1" | awk -v c="$2" -v f="$3" 'NR == 1 { lo = $c } { hi = $c } END { printf f "-" f, lo, hi }'
}

# The smallest and the largest ratio of tessel's time to cat's in the same
# turn, as "min-max".
ratio_spread() { # <tessel samples> <cat samples>
  paste -d ' ' "$1" "$2" | awk '{ r = $1 / $3; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
    END { printf "%.2f-%.2f", lo, hi }'
}

print_table() {
  echo
  echo "tessel benchmark: ${mb} MB inputs, seed $seed, median of $runs runs, $(nproc) cores"
  echo "(MB = 10^6 bytes; both sides write a fresh file; targets: time <= 1.5 x cat on all cores, 3 x on one,"
  echo " 2 x on two, and < xxd; peak <= input + 16 MiB (model), <= 16 MiB (scene))"
  printf '%-16s %-5s %6s %6s %8s %13s %8s %7s %5s %11s %7s %6s  %s\n' \
    case cores "in MB" "out MB" "tessel s" "tessel spread" "peak MB" "cat s" t/cat "t/cat spread" "xxd s" "t/xxd" targets
  local name cores
  for name in "${cases[@]}"; do
    for cores in "${core_settings[@]}"; do print_row "$name" "$cores"; done
  done
}

print_row() {
  local name=$1 cores=$2 kind=${1%%-*}
  local tessel_samples=$work/$name.$cores.tessel cat_samples=$work/$name.$cores.cat
  local in_bytes out_bytes t peak c x limit memory_limit
  in_bytes=$(stat -c %s "$work/$kind.bob")
  out_bytes=$(stat -c %s "$(dump_of "$name")")
  t=$(median "$tessel_samples" 1)
  peak=$(median "$tessel_samples" 2)
  c=$(median "$cat_samples" 1)
  x=$(median "$work/$kind.xxd" 1)
  limit=$(cat_limit "$cores")
  if [[ $kind == model ]]; then memory_limit=$((in_bytes + 16 * 1048576)); else memory_limit=$((16 * 1048576)); fi
  local time_ok mem_ok
  time_ok=$(verdict "$t <= $limit * $c && $t < $x")
  mem_ok=$(verdict "$peak * 1024 <= $memory_limit")
  awk -v n="$name" -v k="$cores" -v i="$in_bytes" -v o="$out_bytes" -v t="$t" -v ts="$(spread "$tessel_samples" 1 %.3f)" \
      -v p="$peak" -v c="$c" -v rs="$(ratio_spread "$tessel_samples" "$cat_samples")" -v x="$x" \
      -v tv="$time_ok" -v mv="$mem_ok" 'BEGIN {
    printf "%-16s %-5s %6.1f %6.1f %8.3f %13s %8.1f %7.3f %5.2f %11s %7.3f %6.3f  time %s, memory %s\n",
           n, k, i / 1e6, o / 1e6, t, ts, p * 1024 / 1e6, c, t / c, rs, x, t / x, tv, mv
  }'
}

# ---- the scaling table -----------------------------------------------------------------

# The plain model and scene at each size of BENCH_SIZES, on all cores:
# time per MB of input, and the ratio to cat copying a file of the dump's
# size. Each size's inputs and dumps are removed before the next one.
run_scaling() {
  echo
  echo "tessel scaling: plain form, seed $seed, median of $runs runs, all $(nproc) cores (MB = 10^6 bytes)"
  printf '%-8s %7s %8s %8s %9s %8s %7s %5s %11s\n' case "in MB" "out MB" "tessel s" "ms per MB" "peak MB" "cat s" t/cat "t/cat spread"
  local size kind name
  for size in "${scaling_sizes[@]}"; do
    mb=$size
    generate_inputs >/dev/null
    for kind in model scene; do
      name=$kind-plain
      prepare_case "$name"
      run_tessel "$name"
      time_case "$name" all
      print_scaling_row "$name" "$size"
      rm -rf "${work:?}/$name"
    done
    rm -f "$work/model.bob" "$work/scene.bob"
  done
}

print_scaling_row() {
  local name=$1 size=$2 kind=${1%%-*}
  local tessel_samples=$work/$name.all.tessel cat_samples=$work/$name.all.cat
  local in_bytes out_bytes t peak c
  in_bytes=$(stat -c %s "$work/$kind.bob")
  out_bytes=$(stat -c %s "$(dump_of "$name")")
  t=$(median "$tessel_samples" 1)
  peak=$(median "$tessel_samples" 2)
  c=$(median "$cat_samples" 1)
  awk -v n="$kind" -v i="$in_bytes" -v o="$out_bytes" -v t="$t" -v p="$peak" -v c="$c" \
      -v rs="$(ratio_spread "$tessel_samples" "$cat_samples")" 'BEGIN {
    printf "%-8s %7.1f %8.1f %8.3f %9.2f %8.1f %7.3f %5.2f %11s\n",
           n, i / 1e6, o / 1e6, t, t * 1000 / (i / 1e6), p * 1024 / 1e6, c, t / c, rs
  }'
}

# ---- the run ------------------------------------------------------------------------

need_tools
build_release
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-bench.XXXXXX")
if [[ ${BENCH_KEEP:-0} == 1 ]]; then
  echo "== keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi
if [[ $mode == scaling ]]; then
  run_scaling
  exit 0
fi
generate_inputs
for name in "${cases[@]}"; do
  prepare_case "$name"
  run_tessel "$name"  # the dump to check, and a warm-up for the timed runs
done
status=0
check_checksums || status=1
if [[ $mode == full ]]; then
  echo "== timing: $runs runs each, cores: ${core_settings[*]}"
  for name in "${cases[@]}"; do
    for cores in "${core_settings[@]}"; do time_case "$name" "$cores"; done
  done
  time_xxd model
  time_xxd scene
  print_table
fi
exit $status
