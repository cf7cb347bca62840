#!/usr/bin/env bash
# Many files in one run, end to end: each file is dumped beside itself as a
# run of its own would dump it, a file that fails names itself on standard
# error and never stops the others, a summary ends the console, and the
# exit code is 0 only when every dump was written.
#
# Usage: batch_test.sh <tessel> <bobgen>
set -uo pipefail
tessel=$1
bobgen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # the unprivileged case reads here
failures=0
fail() {
  echo "FAIL $case: $*"
  failures=$((failures + 1))
}

cat >"$work/model.txt" <<'TXT'
'BOB1' 'MAT5' l:1 repeat 24 { w:7 } '/MAT' 'BODY' w:1 l:1000 l:3
  'POIN' l:2 w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 w:25 l:8 l:9 l:10 l:11 l:12 l:13 l:14 '/POI' '/BOD' '/BOB'
TXT
"$bobgen" "$work/model.txt" "$work/model.bob" || exit 1
printf '[System]\nVerbose=On\n' >"$work/tessel.ini"

# A fresh folder holding tessel, its ini and the named copies of the model.
setup() {
  case=$1
  shift
  dir=$work/$case
  mkdir "$dir"
  cp "$tessel" "$work/tessel.ini" "$dir/"
  local name
  for name in "$@"; do cp "$work/model.bob" "$dir/$name"; done
}
run() {
  (cd "$dir" && "$@" </dev/null >"$dir.out" 2>"$dir.err")
  code=$?
  out=$(cat "$dir.out")
  err=$(cat "$dir.err")
}
# The dump of one file as a run of its own writes it.
single_dump() { # name
  local one=$work/single-$case
  mkdir -p "$one"
  cp "$tessel" "$work/tessel.ini" "$one/"
  cp "$work/model.bob" "$one/$1"
  (cd "$one" && ./tessel -- "$1" >/dev/null 2>&1)
  echo "$one/${1%.bob}.dmp"
}
expect_same_dump() { # name
  cmp -s "$dir/${1%.bob}.dmp" "$(single_dump "$1")" || fail "the dump of $1 is not that of a run of its own"
}

setup all_dumped a.bob "b c.bob" "--help"
run ./tessel a.bob "b c.bob" -- --help
[[ $code == 0 ]] || fail "exit code $code, expected 0 ($err)"
[[ $out == $'Dumped 3 of 3 files.\r\nElapsed time '* ]] || fail "summary: $out"
[[ -z $err ]] || fail "standard error: $err"
for name in a.bob "b c.bob" --help; do expect_same_dump "$name"; done

setup some_fail a.bob c.bob
mkdir "$dir/folder.bob"
run ./tessel a.bob missing.bob folder.bob c.bob
[[ $code == 1 ]] || fail "exit code $code, expected 1"
[[ $out == $'Dumped 2 of 4 files, 2 failed.\r\nElapsed time '* ]] || fail "summary: $out"
[[ $err == *"tessel: 'missing.bob': file not found: 'missing.bob'."* ]] || fail "no line for missing.bob: $err"
[[ $err == *"tessel: 'folder.bob': file not found: 'folder.bob'."* ]] || fail "no line for folder.bob: $err"
[[ $(grep -c . <<<"$err") == 2 ]] || fail "one line per failed file expected: $err"
expect_same_dump a.bob
expect_same_dump c.bob
# One job, the files one after another in one run: the same console.
first_out=$out first_err=$err
rm "$dir"/*.dmp
run ./tessel --jobs 1 a.bob missing.bob folder.bob c.bob
[[ $code == 1 && $out == "$first_out"* && $err == "$first_err" ]] || fail "one job differs: $code $out $err"
expect_same_dump a.bob

# A damaged file is dumped with its error lines; a file given twice is
# dumped alike twice; a dump given as an input would be its own dump and is
# refused, whatever the run that writes it beside does meanwhile.
setup odd_lists a.bob
head -c 40 "$work/model.bob" >"$dir/cut.bob"
printf 'an earlier dump\r\n' >"$dir/a.dmp"
run ./tessel a.bob cut.bob a.bob a.dmp
[[ $code == 1 ]] || fail "exit code $code, expected 1"
[[ $out == $'Dumped 3 of 4 files, 1 failed.\r\n'* ]] || fail "summary: $out"
[[ $err == "tessel: 'a.dmp': cannot create 'a.dmp': it is the input file, which is open for reading only"* ]] ||
  fail "the dump given as input: $err"
expect_same_dump a.bob
grep -q -a "//Err: " "$dir/cut.dmp" || fail "the damaged file's dump holds no error line"
[[ -z $(ls -A "$dir" | grep tessel-) ]] || fail "files written aside were left: $(ls -A "$dir")"

# An unreadable file among readable ones (permissions do not bind root: as
# root the run is made as the user nobody through setpriv, or skipped).
setup unreadable a.bob b.bob
chmod 000 "$dir/b.bob"
chmod 777 "$dir"
unprivileged=()
((EUID == 0)) && unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if ((EUID != 0)) || command -v setpriv >/dev/null; then
  run "${unprivileged[@]}" ./tessel a.bob b.bob
  [[ $code == 1 ]] || fail "exit code $code, expected 1 ($err)"
  [[ $err == "tessel: 'b.bob': cannot open 'b.bob': Permission denied"* ]] || fail "the unreadable file: $err"
  [[ $out == $'Dumped 1 of 2 files, 1 failed.\r\n'* ]] || fail "summary: $out"
  expect_same_dump a.bob
else
  echo "SKIP $case: running as root without setpriv"
fi
chmod 644 "$dir/b.bob"

# A configuration that cannot be used is said once, and nothing is dumped.
setup bad_configuration a.bob b.bob
printf '[System]\nOutputExt=/../x\n' >"$dir/tessel.ini"
run ./tessel a.bob b.bob
[[ $code == 1 ]] || fail "exit code $code, expected 1"
[[ $(grep -c "OutputExt" <<<"$err") == 1 ]] || fail "the configuration's error once: $err"
[[ ! -e $dir/a.dmp && ! -e $dir/b.dmp ]] || fail "a dump was written"

# More files than run at once: all are dumped.
names=()
for i in $(seq 1 40); do names+=("m$i.bob"); done
setup many "${names[@]}"
run ./tessel "${names[@]}"
[[ $code == 0 ]] || fail "exit code $code, expected 0 ($err)"
[[ $out == $'Dumped 40 of 40 files.\r\n'* ]] || fail "summary: $out"
for name in "${names[@]}"; do [[ -s $dir/${name%.bob}.dmp ]] || fail "no dump of $name"; done

# Exports of many files: each file's export beside it as a run of its own
# writes it, no dump unless --dump asks for it, and the same summary.
setup exports a.bob b.bob
one=$work/single-$case
mkdir -p "$one"
cp "$tessel" "$work/tessel.ini" "$one/"
cp "$work/model.bob" "$one/a.bob"
(cd "$one" && ./tessel --export obj --export gltf a.bob >/dev/null 2>&1)
for jobs in 1 2; do
  rm -f "$dir"/*.obj "$dir"/*.mtl "$dir"/*.glb "$dir"/*.dmp
  run ./tessel --jobs "$jobs" --export obj --export gltf a.bob b.bob
  [[ $code == 0 ]] || fail "exit code $code, expected 0 ($err)"
  [[ $out == $'Exported 2 of 2 files.\r\n'* ]] || fail "summary: $out"
  [[ -z $err ]] || fail "standard error: $err"
  for name in a b; do
    for ext in obj mtl glb; do [[ -s $dir/$name.$ext ]] || fail "no $name.$ext with $jobs jobs"; done
    [[ ! -e $dir/$name.dmp ]] || fail "a dump of $name was written"
  done
  for ext in obj mtl glb; do
    cmp -s "$dir/a.$ext" "$one/a.$ext" || fail "a.$ext with $jobs jobs is not that of a run of its own"
  done
done
run ./tessel --export obj --dump a.bob b.bob
[[ $out == $'Dumped 2 of 2 files.\r\n'* ]] || fail "summary with --dump: $out"
expect_same_dump a.bob

if ((failures)); then
  echo "$failures checks failed"
  exit 1
fi
echo "all batch cases passed"
