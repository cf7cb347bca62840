#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# The benchmark: builds tessel (Release), generates a large model and a
# large scene (tools/gen_large), dumps each in the plain and the converted
# form and compares the time with `cat` copying a file as large as the dump
# and with `xxd` reading the same input. Prints a table of medians and
# checks the four dumps against the recorded checksums.
#
#   bench/run.sh            full run: timings, table, checksums
#   bench/run.sh --check    dumps and checksums only, no timing (CI)
#
# Settings (environment):
#   BENCH_MB     size of each input in MB of 10^6 bytes (default 100)
#   BENCH_SEED   seed of the generator (default 1)
#   BENCH_RUNS   timed runs per program and case, median shown (default 5)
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
  *) echo "usage: bench/run.sh [--check]" >&2; exit 2 ;;
esac
cases=(model-plain model-converted scene-plain scene-converted)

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
  if [[ $mode == full ]]; then
    [[ -x /usr/bin/time ]] || packages+=(time)
    command -v xxd >/dev/null || packages+=(xxd)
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

# measure <output file> <command...>: runs the command with standard output
# to the file; appends "<seconds> <peak KB>" to $samples.
measure() {
  local output=$1
  shift
  local start=$EPOCHREALTIME
  /usr/bin/time -f %M -o "$work/rss" "$@" > "$output"
  local end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$work/rss")" | awk '{printf "%.4f %d\n", $2 - $1, $3}' >> "$samples"
}


# Times tessel and cat copying a file of the dump's size, alternately, so
# that both meet the same load of the machine.
time_case() {
  local name=$1 dir=$work/$1 dump
  dump=$(dump_of "$name")
  cp "$dump" "$work/dumpcopy"
  : > "$work/$name.tessel"
  : > "$work/$name.cat"
  local r
  for ((r = 0; r < runs; ++r)); do
    samples=$work/$name.tessel
    (cd "$dir" && measure /dev/null ./tessel "${name%%-*}.bob")
    samples=$work/$name.cat
    measure "$work/catout" cat "$work/dumpcopy"
  done
  rm -f "$work/dumpcopy" "$work/catout"
}

time_xxd() {
  local kind=$1 r
  : > "$work/$kind.xxd"
  samples=$work/$kind.xxd
  for ((r = 0; r < runs; ++r)); do measure /dev/null xxd "$work/$kind.bob"; done
}

# ---- the table ----------------------------------------------------------------------


print_table() {
  echo
  echo "tessel benchmark: ${mb} MB inputs, seed $seed, median of $runs runs, $(nproc) cores"
  echo "(MB = 10^6 bytes; limits: time <= 3 x cat and < xxd; peak <= 3 x input (model), <= 16 MB (scene))"
  printf '%-16s %7s %7s %8s %8s %8s %8s %7s %7s %6s %6s  %s\n' \
    case "in MB" "out MB" "tessel s" "in MB/s" "out MB/s" "peak MB" "cat s" "xxd s" "t/cat" "t/xxd" targets
  local name kind in_bytes out_bytes t peak c x
  for name in "${cases[@]}"; do
    kind=${name%%-*}
    in_bytes=$(stat -c %s "$work/$kind.bob")
    out_bytes=$(stat -c %s "$(dump_of "$name")")
    t=$(median "$work/$name.tessel" 1)
    peak=$(median "$work/$name.tessel" 2)
    c=$(median "$work/$name.cat" 1)
    x=$(median "$work/$kind.xxd" 1)
    local limit
    if [[ $kind == model ]]; then limit=$((3 * in_bytes)); else limit=16000000; fi
    local time_ok mem_ok
    time_ok=$(verdict "$t <= 3 * $c && $t < $x")
    mem_ok=$(verdict "$peak * 1024 <= $limit")
    awk -v n="$name" -v i="$in_bytes" -v o="$out_bytes" -v t="$t" -v p="$peak" -v c="$c" -v x="$x" \
        -v tv="$time_ok" -v mv="$mem_ok" 'BEGIN {
      printf "%-16s %7.1f %7.1f %8.3f %8.0f %8.0f %8.1f %7.3f %7.3f %6.2f %6.3f  time %s, memory %s\n",
             n, i / 1e6, o / 1e6, t, i / 1e6 / t, o / 1e6 / t, p * 1024 / 1e6, c, x, t / c, t / x, tv, mv
    }'
  done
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
generate_inputs
for name in "${cases[@]}"; do
  prepare_case "$name"
  run_tessel "$name"  # the dump to check, and a warm-up for the timed runs
done
status=0
check_checksums || status=1
if [[ $mode == full ]]; then
  echo "== timing: $runs runs each"
  for name in "${cases[@]}"; do time_case "$name"; done
  time_xxd model
  time_xxd scene
  print_table
fi
exit $status
