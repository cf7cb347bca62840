#!/usr/bin/env bash
# tessel-asm end to end: a dump back to the model beside it, a dump with
# errors (exit 1, "FILE:L:C:" messages, an existing model kept), a dump that
# bears the model's own name (refused, kept), usage errors (exit 2), --ini
# choosing the configuration and a folder that cannot be written (exit 1, a
# message naming the file, nothing lost).
#
# Usage: asm_cli_test.sh <tessel> <tessel-asm> <bobgen>
set -uo pipefail
tessel=$1
asm=$2
bobgen=$3
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

fail() {
  echo "FAIL $case: $*"
  failures=$((failures + 1))
}

# Runs the command in the work folder; sets code, out and err.
run() {
  (cd "$work" && "$@" </dev/null >"$work/out" 2>"$work/err")
  code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
expect_code() { [[ $code == "$1" ]] || fail "exit code $code, expected $1 (stdout: $out; stderr: $err)"; }
expect_err() { [[ $err == *"$1"* ]] || fail "standard error lacks '$1': $err"; }
expect_out() { [[ $out == *"$1"* ]] || fail "standard output lacks '$1': $out"; }
expect_same() { cmp -s "$1" "$2" || fail "$2 is not $1"; }

cat >"$work/model.txt" <<'TXT'
'BOB1' 'MAT5' l:1 repeat 24 { w:3 } '/MAT' 'BODY' w:1 l:10 l:20
  'POIN' l:1 w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 '/POI' 'PART' l:2 l:9 w:1 l:0 l:1 l:0 l:0 l:0 l:5 l:3 w:0 '/PAR'
'/BOD' '/BOB'
TXT
"$bobgen" "$work/model.txt" "$work/model.bob" || exit 1
printf '[System]\r\nExact=On\r\n' >"$work/exact.ini"
printf '[System]\r\n' >"$work/plain.ini"
(cd "$work" && "$tessel" --ini exact.ini model.bob >/dev/null) || exit 1
cp "$work/model.bob" "$work/original.bob"

case=assembles_beside_the_dump
rm "$work/model.bob"
run "$asm" --ini exact.ini model.dmp
expect_code 0
expect_out "Assembled model.bob from model.dmp."
expect_same "$work/original.bob" "$work/model.bob"

case=ini_picks_the_configuration
run "$asm" --ini plain.ini model.dmp
expect_code 1
expect_err "model.dmp:"
run "$asm" --ini missing.ini model.dmp
expect_code 1
expect_err "config file not found: 'missing.ini'"

case=errors_keep_the_model
sed 's/^25; 1; 2; /25; x; 2; /' "$work/model.dmp" >"$work/bad.dmp"
printf 'old model' >"$work/bad.bob"
run "$asm" --ini exact.ini bad.dmp
expect_code 1
line=$(grep -n '^25; x' "$work/bad.dmp" | cut -d: -f1)
expect_err "bad.dmp:$line:5: expected a value of the point"
expect_err "1 error; no model written."
[[ $(cat "$work/bad.bob") == "old model" ]] || fail "bad.bob was changed"

case=dump_of_the_model_name_is_refused
cp "$work/model.dmp" "$work/same.bob"
run "$asm" --ini exact.ini same.bob
expect_code 1
expect_err "'same.bob': the model would replace its own dump."
expect_same "$work/model.dmp" "$work/same.bob"

case=usage_errors
run "$asm"
expect_code 2
expect_err "Use :"
run "$asm" --frobnicate model.dmp
expect_code 2

case=unwritable_folder
mkdir "$work/locked"
cp "$work/model.dmp" "$work/locked/model.dmp"
chmod 555 "$work/locked"
if ((EUID == 0)) && ! command -v setpriv >/dev/null; then
  echo "SKIP $case: running as root without setpriv, permissions cannot be tested"
else
  chmod -R a+rX "$work"
  prefix=()
  ((EUID == 0)) && prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  run "${prefix[@]}" "$asm" --ini exact.ini locked/model.dmp
  expect_code 1
  expect_err "locked/model.bob"
  [[ ! -e $work/locked/model.bob ]] || fail "a model was written"
  expect_same "$work/model.dmp" "$work/locked/model.dmp"
fi

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "all tessel-asm command-line cases passed"
