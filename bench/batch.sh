#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# Many files in one run against a loop of single runs: builds tessel,
# bobgen and gen_large (Release), makes a folder of 1,000 small models
# (about 10 KB each) and one of 20 large ones (5 MB each), and times, for
# each folder, one batch run (`tessel *.bob`) against a shell loop that
# starts tessel once per file, both on all cores and pinned to one. Prints
# the seconds, the peak resident memory of the batch and the ratio, and
# checks that the batch's dumps are the loop's.
#
#   bench/batch.sh
#
# Settings (environment): BENCH_BUILD (build folder, default build-bench),
# TMPDIR.
set -euo pipefail
export LC_ALL=C
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$repo/build-bench}
[[ -x /usr/bin/time ]] || { echo "batch: /usr/bin/time is needed (package time)" >&2; exit 1; }

echo "== building Release in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSEL_TESTS=OFF >/dev/null
cmake --build "$build" --target tessel bobgen gen_large >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/small.txt" <<'TXT'
'BOB1' 'MAT5' l:2 repeat 48 { w:7 } '/MAT' 'BODY' w:1 l:1000 l:3
  'POIN' l:300 repeat 300 { w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 } '/POI'
  'PART' l:1 l:0 w:1 l:0 l:100 repeat 100 { l:0 l:1 l:2 l:5 } '/PAR' '/BOD' '/BOB'
TXT
mkdir "$work/small" "$work/large"
"$build/tools/bobgen" "$work/small.txt" "$work/small/m.bob"
for i in $(seq 1 1000); do cp "$work/small/m.bob" "$work/small/s$i.bob"; done
rm "$work/small/m.bob"
for i in $(seq 1 20); do "$build/tools/gen_large" model 5 "$i" "$work/large/l$i.bob" >/dev/null; done
for dir in small large; do
  cp "$build/tessel" "$work/$dir/tessel"
  cp "$repo/bench/model.ini" "$work/$dir/tessel.ini"
done

seconds() { # command words...: the run's wall time
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
loop() { for f in *.bob; do ./tessel "$f"; done; }
batch() { ./tessel -- *.bob; }

printf '%-8s %-10s %10s %10s %8s %12s\n' folder cores "loop s" "batch s" ratio "batch MB"
for dir in small large; do
  cd "$work/$dir"
  for pin in all one; do
    taskset_words=()
    [[ $pin == one ]] && taskset_words=(taskset -c 0)
    export -f loop batch
    loop_s=$(seconds "${taskset_words[@]}" bash -c loop)
    mkdir -p "$work/$dir-loop"
    cp ./*.dmp "$work/$dir-loop/"
    rm -f ./*.dmp
    batch_s=$(seconds "${taskset_words[@]}" bash -c batch)
    peak=$(/usr/bin/time -f %M "${taskset_words[@]}" ./tessel -- *.bob 2>&1 >/dev/null | tail -1)
    for f in "$work/$dir-loop"/*.dmp; do
      cmp -s "$f" "$(basename "$f")" || { echo "batch: $dir/$(basename "$f") differs from the loop's" >&2; exit 1; }
    done
    printf '%-8s %-10s %10s %10s %8s %12s\n' "$dir" "$pin" "$loop_s" "$batch_s" \
      "$(awk -v a="$loop_s" -v b="$batch_s" 'BEGIN { printf "%.1f", a / b }')" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
    rm -rf "$work/$dir-loop"
  done
done
