# shellcheck shell=bash disable=SC2034,SC2154
# tessel: dumps X2 BOB model files as commented text.
#
# What the benchmark scripts share; each sources it after
# `set -euo pipefail`, with default_runs set to its own number of timed
# runs. The settings from the environment (BENCH_MB, BENCH_SEED,
# BENCH_RUNS, BENCH_BUILD), GNU time for the peaks, a timed run, the median
# of samples and the verdict on a target.
export LC_ALL=C
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mb=${BENCH_MB:-100}
seed=${BENCH_SEED:-1}
runs=${BENCH_RUNS:-$default_runs}
build=${BENCH_BUILD:-$repo/build-bench}

# GNU time measures the peaks; as root it is installed the CI's way.
need_gnu_time() {
  [[ -x /usr/bin/time ]] && return 0
  [[ $(id -u) -eq 0 ]] || { echo "bench: please install GNU time (/usr/bin/time)" >&2; exit 1; }
  # shellcheck source=.ci/packages.sh
  source "$repo/.ci/packages.sh"
  DEBIAN_FRONTEND=noninteractive install_missing time >/dev/null
}

# timed_run <samples> <folder> <command...>: one run in the folder, its
# output dropped; appends "<seconds> <peak KB>" to the samples. The peak
# goes through $work/rss.
timed_run() {
  local samples=$1 dir=$2 start end
  shift 2
  start=$EPOCHREALTIME
  (cd "$dir" && /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null)
  end=$EPOCHREALTIME
  echo "$start $end $(tail -n 1 "$work/rss")" | awk '{ printf "%.4f %d\n", $2 - $1, $3 }' >>"$samples"
}

median() { # <file> <column>
  sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

# ok or MISSED, for an awk condition.
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
