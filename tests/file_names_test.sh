#!/usr/bin/env bash
# Input paths as users type them: a folder and a file name with blanks and
# with bytes beyond ASCII (UTF-8 here). The dump appears beside the model,
# and its first line names the input byte for byte as it was given.
#
# Usage: file_names_test.sh <tessel> <bobgen>
set -uo pipefail
tessel=$1
bobgen=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

mkdir -p "$work/bin" "$work/my models/корабли"
cp "$tessel" "$work/bin/tessel"
printf '[System]\n' >"$work/bin/tessel.ini"
echo "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:0 '/BOD' '/BOB'" >"$work/model.txt"
"$bobgen" "$work/model.txt" "$work/my models/корабли/red ship №1.bob" || exit 1

check() {
  local what=$1 arg=$2 dump=$3
  (cd "$work" && ./bin/tessel "$arg" >/dev/null) || { echo "FAIL $what: exit code $?"; failures=$((failures + 1)); return; }
  if [[ ! -f $work/$dump ]]; then
    echo "FAIL $what: no dump at $dump"
    failures=$((failures + 1))
    return
  fi
  # "// Файл сгенерен из " in Windows-1251, the argument's own bytes, ". "
  local expected
  expected=$(printf '// \xd4\xe0\xe9\xeb \xf1\xe3\xe5\xed\xe5\xf0\xe5\xed \xe8\xe7 %s. ' "$arg" | od -An -tx1 | tr -d " \n")
  local actual
  actual=$(head -c $((${#expected} / 2)) "$work/$dump" | od -An -tx1 | tr -d " \n")
  if [[ $actual != "$expected" ]]; then
    echo "FAIL $what: the header does not name the input as given"
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
}

check "relative path with blanks and Cyrillic" "my models/корабли/red ship №1.bob" "my models/корабли/red ship №1.dmp"
check "absolute path" "$work/my models/корабли/red ship №1.bob" "my models/корабли/red ship №1.dmp"

((failures == 0)) || exit 1
