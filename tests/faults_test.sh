#!/usr/bin/env bash
# Faults of the outside world, end to end: a dump that cannot be created,
# writes that fail part-way, a dump path that is the input itself (by its
# own name, a hard link or a symbolic link), an input that is a folder or
# cannot be read. Each case runs tessel in a fresh folder and checks the
# exit code, the message and that the input comes out byte for byte as it
# went in. Exit codes: 0 dump written, 1 run ended by a message or an error.
#
# Permissions do not bind root, so when run as root the cases that need
# them run tessel as the user nobody (setpriv); without setpriv they are
# skipped with a note.
#
# Usage: faults_test.sh <tessel> <bobgen>
set -uo pipefail
tessel=$1
bobgen=$2
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

# A model of 700 materials: its dump of some 110 KB passes the 48 KB window
# twice, so that a write can fail after one window has reached the disk.
cat >"$work/model.txt" <<'EOF'
'BOB1' 'MAT5' l:700 repeat 700 { repeat 24 { w:1000 } } '/MAT' 'BODY' w:0 '/BOD' '/BOB'
EOF
"$bobgen" "$work/model.txt" "$work/model.bob" || exit 1
# A model large enough that a run lasts a while (half a million points).
cat >"$work/large.txt" <<'EOF'
'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:0 l:0 'POIN' l:500000 repeat 500000 { w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 } '/POI' '/BOD' '/BOB'
EOF
"$bobgen" "$work/large.txt" "$work/large.bob" || exit 1

# ---- helpers ----------------------------------------------------------------

fail() {
  echo "FAIL $case: $*"
  failures=$((failures + 1))
}

# A fresh folder for the case: tessel, its tessel.ini (the lines given, or
# an empty [System] section) and model.bob.
setup() {
  case=$1
  dir=$work/$case
  mkdir "$dir"
  cp "$tessel" "$dir/tessel"
  printf '%s\n' "${2:-[System]}" >"$dir/tessel.ini"
  cp "$work/model.bob" "$dir/model.bob"
  chmod -R a+rX "$dir"
}

# Runs the command in the case's folder; sets code, out and err.
run() {
  (cd "$dir" && "$@" </dev/null >"$dir.out" 2>"$dir.err")
  code=$?
  out=$(cat "$dir.out")
  err=$(cat "$dir.err")
}

# Runs tessel without the powers of root, so that permissions bind it.
# Returns 1 (and notes the skip) when that is not possible.
run_unprivileged() {
  if ((EUID != 0)); then
    run "$@"
  elif command -v setpriv >/dev/null; then
    run setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    echo "SKIP $case: running as root without setpriv, permissions cannot be tested"
    return 1
  fi
}

expect_code() { [[ $code == "$1" ]] || fail "exit code $code, expected $1 (stdout: $out; stderr: $err)"; }
expect_err() { [[ $err == *"$1"* ]] || fail "standard error lacks '$1': $err"; }
expect_out() { [[ $out == *"$1"* ]] || fail "standard output lacks '$1': $out"; }
expect_no_elapsed_time() { [[ $out != *"Elapsed time"* ]] || fail "the run went on to its end: $out"; }
expect_input_unchanged() { cmp -s "$work/model.bob" "$dir/${1:-model.bob}" || fail "the input changed"; }
expect_missing() { [[ ! -e $dir/$1 && ! -L $dir/$1 ]] || fail "$1 was created"; }
# Nothing but what the case put there and the names given is in its folder:
# no file written aside is left behind.
expect_only() {
  local listing want
  listing=$(cd "$dir" && ls -A | sort)
  want=$(printf '%s\n' tessel tessel.ini "$@" | sort)
  [[ $listing == "$want" ]] || fail "the folder holds: $(echo $listing), expected: $(echo $want)"
}
old_dump() { printf 'the dump of an earlier run\r\n' >"$dir/model.dmp"; }
expect_old_dump() { [[ $(cat "$dir/model.dmp") == $'the dump of an earlier run\r' ]] || fail "the earlier dump was lost"; }

# ---- the dump cannot be created -----------------------------------------------

# A folder stands where the dump should go: no user may create that file.
setup dump_name_is_a_folder
mkdir "$dir/model.dmp"
run ./tessel model.bob
expect_code 1
expect_err "cannot create 'model.dmp': Is a directory"
expect_no_elapsed_time
expect_input_unchanged
[[ -d $dir/model.dmp && -z $(ls -A "$dir/model.dmp") ]] || fail "the folder in the dump's place changed"

setup dump_folder_read_only
chmod 555 "$dir"
if run_unprivileged ./tessel model.bob; then
  expect_code 1
  expect_err "cannot create 'model.dmp': Permission denied"
  expect_input_unchanged
  expect_missing model.dmp
fi
chmod 755 "$dir"

# ---- writes fail part-way -------------------------------------------------------

# A file-size limit of 64 KB (ulimit counts 1024-byte blocks): the first
# window reaches the disk, the second write fails. tessel ignores SIGXFSZ,
# so the write fails with a message instead of the signal ending it. The
# dump is written aside, so the earlier one survives and nothing is left.
setup write_fails_part_way
old_dump
(ulimit -f 64 && run ./tessel model.bob && echo "$code" >"$dir.code")
code=$(cat "$dir.code" 2>/dev/null || echo "killed")
err=$(cat "$dir.err")
out=$(cat "$dir.out")
expect_code 1
expect_err "cannot write 'model.dmp': File too large"
expect_no_elapsed_time
expect_input_unchanged
expect_old_dump
expect_only model.bob model.dmp

# An interrupt (Ctrl+C) or a termination in the middle of a run: the file
# written aside is removed, the earlier dump stays. The run is a large
# model, and the signal comes once the file aside exists.
for signal in INT TERM; do
  setup "interrupted_by_$signal"
  cp "$work/large.bob" "$dir/model.bob"
  old_dump
  (cd "$dir" && exec ./tessel model.bob </dev/null >"$dir.out" 2>"$dir.err") &
  pid=$!
  for _ in $(seq 1000); do
    compgen -G "$dir/.model.dmp.tessel-*" >/dev/null && break
    sleep 0.005
  done
  kill -s "$signal" "$pid" 2>/dev/null
  wait "$pid"
  code=$?
  if ((code == 0)); then
    echo "SKIP $case: the run ended before the signal came"
  else
    [[ $code == $((128 + $(kill -l "$signal"))) ]] || fail "exit code $code, expected the signal's"
  fi
  cmp -s "$work/large.bob" "$dir/model.bob" || fail "the input changed"
  ((code == 0)) || expect_old_dump
  expect_only model.bob model.dmp
done

# ---- the dump's room on the disk ---------------------------------------------------

# The room the disk reserves for a dump ahead of its writes is given back
# when it is finished: the dump of the large model (some 18 MB, more than
# one reservation) takes no more of the disk than its bytes.
setup room_given_back
cp "$work/large.bob" "$dir/model.bob"
run ./tessel model.bob
expect_code 0
read -r blocks block_size size < <(stat -c '%b %B %s' "$dir/model.dmp")
((blocks * block_size <= size + 1048576)) || fail "the dump of $size bytes takes $((blocks * block_size)) on the disk"

# ---- odd files in the dump's place -------------------------------------------------

# A symbolic link at the dump's name is replaced by the dump; the file it
# pointed to is not written, and a dangling link creates nothing.
setup dump_name_is_a_link_elsewhere
printf 'not yours\n' >"$dir/other.txt"
ln -s other.txt "$dir/model.dmp"
ln -s missing/target.txt "$dir/dangling.dmp"
run ./tessel model.bob
expect_code 0
[[ -f $dir/model.dmp && ! -L $dir/model.dmp ]] || fail "the link was not replaced by the dump"
[[ $(cat "$dir/other.txt") == "not yours" ]] || fail "the file behind the link was written"
cp "$dir/model.bob" "$dir/dangling.bob"
run ./tessel dangling.bob
expect_code 0
[[ -f $dir/dangling.dmp && ! -L $dir/dangling.dmp ]] || fail "the dangling link was not replaced"
[[ ! -e $dir/missing ]] || fail "the dangling link's target was created"

# A FIFO at the dump's name is replaced too: nothing waits on it.
setup dump_name_is_a_fifo
mkfifo "$dir/model.dmp"
run timeout 20 ./tessel model.bob
expect_code 0
[[ -f $dir/model.dmp ]] || fail "the FIFO was not replaced by the dump"

# ---- the dump path is the input ---------------------------------------------------

setup dump_is_input_by_its_name $'[System]\nOutputExt=.bob'
run ./tessel model.bob
expect_code 1
expect_err "cannot create 'model.bob': it is the input file"
expect_input_unchanged

setup dump_is_input_by_a_hard_link
ln "$dir/model.bob" "$dir/model.dmp"
run ./tessel model.bob
expect_code 1
expect_err "cannot create 'model.dmp': it is the input file"
expect_input_unchanged
expect_input_unchanged model.dmp

setup dump_is_input_by_a_symbolic_link
ln -s model.bob "$dir/model.dmp"
run ./tessel model.bob
expect_code 1
expect_err "cannot create 'model.dmp': it is the input file"
expect_input_unchanged
[[ -L $dir/model.dmp ]] || fail "the symbolic link was replaced"

# ---- the input cannot be read -------------------------------------------------------

setup input_is_a_folder
mkdir "$dir/folder.bob"
run ./tessel folder.bob
expect_code 1
expect_err "Error : file not found: 'folder.bob'."
expect_missing folder.dmp

# A FIFO, a device or a pipe given as the input: a start-up message that
# names it, no dump, and nothing waits for a writer.
setup input_is_a_fifo
mkfifo "$dir/fifo.bob"
run timeout 20 ./tessel fifo.bob
expect_code 1
expect_err "Error : not a regular file: 'fifo.bob'."
expect_missing fifo.dmp

setup input_is_a_device
run timeout 20 ./tessel /dev/zero
expect_code 1
expect_err "Error : not a regular file: '/dev/zero'."

setup input_is_standard_input
(cd "$dir" && echo "BOB1" | timeout 20 ./tessel /dev/stdin >"$dir.out" 2>"$dir.err")
code=$?
err=$(cat "$dir.err")
expect_code 1
expect_err "Error : not a regular file: '/dev/stdin'."

setup input_unreadable
chmod 000 "$dir/model.bob"
if run_unprivileged ./tessel model.bob; then
  expect_code 1
  expect_err "cannot open 'model.bob': Permission denied"
  expect_missing model.dmp
fi
chmod 644 "$dir/model.bob"
expect_input_unchanged

# ---- the console goes away ----------------------------------------------------------

# Standard output is a pipe whose reader has gone: the console's writes fail,
# but the run is not ended by SIGPIPE and its dump and exit code are those
# of any run. (The pipe: a FIFO opened for reading and writing, then for
# writing, then closed for reading, so that no reader is left.)
setup console_pipe_closed
mkfifo "$dir/pipe"
exec 4<>"$dir/pipe"
exec 5>"$dir/pipe"
exec 4<&-
(cd "$dir" && exec ./tessel model.bob </dev/null >&5 2>"$dir.err")
code=$?
exec 5>&-
expect_code 0
[[ -s $dir/model.dmp ]] || fail "no dump was written"
expect_input_unchanged

# ---- no threads to be had ----------------------------------------------------------

# A body of 10000 points is written in pieces by worker threads; where the
# system gives no thread (a process limit of one), tessel writes it in line
# and the dump is the same.
cat >"$work/points.txt" <<'EOF'
'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:0 l:0 'POIN' l:10000 repeat 10000 { w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 } '/POI' '/BOD' '/BOB'
EOF
"$bobgen" "$work/points.txt" "$work/points.bob" || exit 1
setup no_threads_to_be_had
cp "$work/points.bob" "$dir/points.bob"
run ./tessel points.bob
expect_code 0
mv "$dir/points.dmp" "$dir/with-threads.dmp"
chmod a+w "$dir"  # the user nobody writes the dump here
# (A leak checker of a sanitizer build needs a thread of its own at exit.)
if run_unprivileged env ASAN_OPTIONS=detect_leaks=0 bash -c 'ulimit -u 1 && exec ./tessel points.bob'; then
  expect_code 0
  cmp -s "$dir/points.dmp" "$dir/with-threads.dmp" || fail "the dump without threads differs"
fi

# ---- a small address space -----------------------------------------------------

# Frames of a format of 2000 groups (a blank each, for four bytes of input)
# and a body written in pieces by the workers, under an address-space limit
# of 128 MiB, which the threads' stacks and heaps alone used to pass on a
# machine of many cores ("out of memory"): the run ends well and its dumps
# are those of a run without the limit. (A sanitizer build reserves far
# more address space for itself, so it is left out.)
if grep -q __asan_init "$tessel"; then
  echo "note: small_address_space skipped: a sanitizer build"
else
  cat >"$work/frames.txt" <<'EOF'
'CUT1' l:1 l:1 'PATH' l:1 l:2 l:0 l:0 l:0 l:3000 'STAT' repeat 3000 { l:0x0101 } '/STA' '/PAT' '/CUT'
EOF
  "$bobgen" "$work/frames.txt" "$work/frames.bob" || exit 1
  groups=$(printf '0I%.0s' $(seq 2000))
  setup small_address_space "$(printf '[System]\nConvert=On\n[Dump]\n$0101=%s' "$groups")"
  cp "$work/frames.bob" "$work/points.bob" "$dir/"
  for input in frames points; do
    run ./tessel "$input.bob"
    expect_code 0
    mv "$dir/$input.dmp" "$dir/$input-unlimited.dmp"
    run bash -c "ulimit -v 131072 && exec ./tessel $input.bob"
    expect_code 0
    cmp -s "$dir/$input.dmp" "$dir/$input-unlimited.dmp" || fail "$input: the dump under the limit differs"
  done
fi

if ((failures)); then
  echo "$failures checks failed"
  exit 1
fi
echo "all fault cases passed"
