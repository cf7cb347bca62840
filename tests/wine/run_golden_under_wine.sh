#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# Runs every golden case against the Windows tessel.exe under Wine, then a
# few checks that only Windows can answer (share modes, paths with spaces,
# a model dropped onto the executable).
#
#   tests/wine/run_golden_under_wine.sh [--exe PATH] [--win-build DIR] [--host-build DIR]
#
# Without --exe, tessel.exe is cross-built in --win-build (default
# build-win). golden_runner, bobgen and the Linux tessel come from the Linux
# build in --host-build (default build-winhost), built here as needed.
# Wine runs in a private prefix, $TESSEL_WINEPREFIX or /tmp/tessel-wine-<uid>,
# set up once and kept for later runs. The dumps must be byte-identical to
# the golden expectations, which are the Linux build's as well.
# Exit code: 0 when everything passed, 1 otherwise.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
exe=""
win_build="$root/build-win"
host_build="$root/build-winhost"

# Golden cases whose expectations hold on POSIX systems only, one per line
# with the reason. None at present.
posix_only_cases=(
)

usage() {
  sed -n '4,16p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

while (($#)); do
  case $1 in
    --exe) exe=$(realpath "$2"); shift 2 ;;
    --win-build) win_build=$(realpath -m "$2"); shift 2 ;;
    --host-build) host_build=$(realpath -m "$2"); shift 2 ;;
    -h | --help) usage ;;
    *) echo "unknown argument: $1" >&2; usage ;;
  esac
done

fail_setup() {
  echo "run_golden_under_wine: $*" >&2
  exit 1
}

first_command() {
  local candidate
  for candidate in "$@"; do
    if command -v "$candidate" >/dev/null 2>&1; then
      command -v "$candidate"
      return 0
    fi
  done
  return 1
}

# ---- Builds -----------------------------------------------------------------

build_windows_exe() {
  echo "== cross build of tessel.exe in $win_build"
  cmake -S "$root" -B "$win_build" -G Ninja -DTESSEL_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$win_build" --target tessel
  exe="$win_build/tessel.exe"
}

# tessel.exe must run on a bare Windows: only the system's own DLLs.
check_system_dlls_only() {
  local objdump dlls
  objdump=$(first_command x86_64-w64-mingw32-objdump) || {
    echo "== no x86_64-w64-mingw32-objdump: the DLLs of tessel.exe are not checked"
    return 0
  }
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "== DLLs imported by tessel.exe: $(echo $dlls)"
  if grep -v -i -E '^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-.*)\.dll$' <<<"$dlls"; then
    fail_setup "tessel.exe needs DLLs beyond the system's (listed above)"
  fi
}

build_host_tools() {
  echo "== Linux build of golden_runner, bobgen and tessel in $host_build"
  cmake -S "$root" -B "$host_build" -G Ninja >/dev/null
  cmake --build "$host_build" --target golden_runner bobgen tessel
  runner="$host_build/tests/golden_runner"
  bobgen="$host_build/tools/bobgen"
  linux_tessel="$host_build/tessel"
  [[ -x $runner && -x $bobgen && -x $linux_tessel ]] || fail_setup "the Linux build has no golden_runner, bobgen or tessel"
}

# ---- Wine -------------------------------------------------------------------

setup_wine() {
  wine=$(first_command wine64 /usr/lib/wine/wine64 wine) || fail_setup "no wine64 or wine (Debian package wine64)"
  wineserver=$(first_command wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver) ||
    fail_setup "no wineserver"
  export WINEPREFIX="${TESSEL_WINEPREFIX:-/tmp/tessel-wine-$(id -u)}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml="  # no Mono or Gecko installers
  unset DISPLAY WAYLAND_DISPLAY                 # nothing here opens a window
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "== setting up the Wine prefix $WINEPREFIX"
    timeout 300 "$wine" wineboot -i </dev/null >"$work/wineboot.log" 2>&1 || {
      cat "$work/wineboot.log" >&2
      fail_setup "wineboot -i failed"
    }
  fi
  echo "== Wine: $wine ($("$wine" --version 2>/dev/null || echo unknown version)), prefix $WINEPREFIX"
}

# ---- Golden cases -----------------------------------------------------------

passed=0
failed=0
skipped=0
failures=()

record() { # name, status of the check
  if (($2 == 0)); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$1")
  fi
}

is_posix_only() {
  local entry
  for entry in "${posix_only_cases[@]}"; do
    [[ ${entry%% *} == "$1" ]] && return 0
  done
  return 1
}

# The usage text names the executable's file name, which is tessel.exe on
# Windows, and Windows has no system-wide configuration: such a case runs
# from a copy whose expected.stdout or expected.stderr says so. (A copy
# lies outside tests/, so the runner is told where the shared .ini files
# are.)
windows_case() {
  local case_dir=$1 name copy file
  name=$(basename "$case_dir")
  # (-q: a match counts even where one of the two files is missing.)
  if ! LC_ALL=C grep -q -F '  Use :   tessel <' "$case_dir/expected.stdout" "$case_dir/expected.stderr" 2>/dev/null; then
    echo "$case_dir"
    return
  fi
  copy="$work/cases/$name"
  mkdir -p "$work/cases"
  cp -r "$case_dir" "$copy"
  for file in "$copy/expected.stdout" "$copy/expected.stderr"; do
    [[ -f $file ]] && LC_ALL=C sed -i -e 's/  Use :   tessel </  Use :   tessel.exe </' \
      -e 's/^          tessel /          tessel.exe /' -e '/^  Where none lies there: /d' "$file"
  done
  echo "$copy"
}

run_golden_cases() {
  local case_dir name status
  echo "== golden cases under Wine"
  for case_dir in "$root"/tests/golden/*/; do
    case_dir=${case_dir%/}
    name=$(basename "$case_dir")
    if is_posix_only "$name"; then
      echo "golden/$name: skipped (POSIX only)"
      skipped=$((skipped + 1))
      continue
    fi
    status=0
    "$runner" --launcher "$wine" --exe-name tessel.exe --ini-folder "$root/tests/golden-ini" \
      "$(windows_case "$case_dir")" "$exe" "$bobgen" || status=$?
    record "golden/$name" "$status"
  done
}

# ---- Windows-only checks ----------------------------------------------------

# A folder with tessel.exe and the given tessel.ini; prints its path.
windows_folder() {
  local dir="$work/$1"
  mkdir -p "$dir"
  cp "$exe" "$dir/tessel.exe"
  printf '%b' "$2" >"$dir/tessel.ini"
  echo "$dir"
}

build_sample() { # description file in tests/wine, the .bob to write
  "$bobgen" "$root/tests/wine/$1" "$2"
}

# Runs tessel.exe under Wine in a folder: run_exe <cwd> <exe> <args>...;
# sets exit_code, and leaves the console output in $work/last.stdout/.stderr.
run_exe() {
  local cwd=$1
  shift
  exit_code=0
  (cd "$cwd" && timeout 60 "$wine" "$@" </dev/null >"$work/last.stdout" 2>"$work/last.stderr") || exit_code=$?
}

# The Linux build's dump of a sample: linux_dump <label> <ini> <description>
# <model name>; prints the dump's path.
linux_dump() {
  local dir="$work/linux-$1"
  mkdir -p "$dir"
  cp "$linux_tessel" "$dir/tessel"
  printf '%b' "$2" >"$dir/tessel.ini"
  build_sample "$3" "$dir/$4"
  (cd "$dir" && ./tessel "$4" >/dev/null)
  echo "$dir/${4%.bob}.dmp"
}

complain() {
  echo "  $*"
  echo "  standard output: $(cat -v "$work/last.stdout")"
  echo "  standard error: $(cat -v "$work/last.stderr")"
  return 1
}

# The dump's name is the input's own, or a link to it: the input is open
# without write sharing, so creating the dump is refused before anything is
# truncated; the run ends with exit code 1 and the input is unchanged.
check_same_file() { # label, ini, link to the input under the dump's name
  local label=$1 ini=$2 link=$3 dir files_before
  dir=$(windows_folder "same-file-$label" "$ini")
  build_sample sample_scene.txt "$dir/model.bob"
  cp "$dir/model.bob" "$work/model-$label.original"
  case $link in
    hard) ln "$dir/model.bob" "$dir/model.dmp" ;;
    symbolic) ln -s model.bob "$dir/model.dmp" ;;
  esac
  files_before=$(ls -A "$dir")
  run_exe "$dir" tessel.exe model.bob
  ((exit_code == 1)) || complain "exit code $exit_code, expected 1" || return 1
  cmp -s "$dir/model.bob" "$work/model-$label.original" || complain "the input was changed" || return 1
  grep -q -i 'model' "$work/last.stderr" || complain "standard error does not name the file" || return 1
  [[ $(ls -A "$dir") == "$files_before" ]] || complain "the run left files behind: $(ls -A "$dir")" || return 1
}

# A model dropped onto tessel.exe in Explorer: the executable and the model
# lie in folders whose names have spaces, the model's full Windows path is
# the one argument, and the current folder is another one holding a tessel.ini
# of its own. The dump appears beside the model, steered by the .ini beside
# the executable, and equals the Linux build's dump but for the input's
# name in the header.
check_dropped_onto_exe() {
  local ini='[System]\r\nVerbose=On\r\n' exe_dir models other win_model linux
  exe_dir=$(windows_folder "Program Files/tessel" "$ini")
  models="$work/My Models"
  other="$work/Somewhere else"
  mkdir -p "$models" "$other"
  printf '[System]\r\nOutputExt=.txt\r\n' >"$other/tessel.ini"
  build_sample sample_scene.txt "$models/red ship.bob"
  win_model="Z:$(tr '/' '\\' <<<"$models/red ship.bob")"
  run_exe "$other" "$exe_dir/tessel.exe" "$win_model"
  ((exit_code == 0)) || complain "exit code $exit_code, expected 0" || return 1
  [[ -f "$models/red ship.dmp" ]] || complain "no dump beside the model" || return 1
  [[ ! -e "$models/red ship.txt" && ! -e "$other/red ship.txt" ]] || complain "the .ini of the current folder was read" || return 1
  LC_ALL=C grep -q -F "$win_model" <(head -n 1 "$models/red ship.dmp") ||
    complain "the header does not name $win_model" || return 1
  linux=$(linux_dump dropped "$ini" sample_scene.txt "red ship.bob")
  cmp -s <(tail -n +2 "$models/red ship.dmp") <(tail -n +2 "$linux") ||
    complain "the dump differs from the Linux build's below the first line" || return 1
}

# An input and a dump of many file-buffer windows: reading, stepping back
# and writing across the windows' edges give the Linux build's dump.
check_large_input() { # label, ini
  local dir linux size
  dir=$(windows_folder "large-$1" "$2")
  build_sample sample_large.txt "$dir/large model.bob"
  run_exe "$dir" tessel.exe "large model.bob"
  ((exit_code == 0)) || complain "exit code $exit_code, expected 0" || return 1
  linux=$(linux_dump "large-$1" "$2" sample_large.txt "large model.bob")
  size=$(stat -c %s "$linux")
  ((size > 200000)) || complain "the Linux dump has only $size bytes; sample_large.txt no longer makes a large dump" ||
    return 1
  cmp "$dir/large model.dmp" "$linux" || complain "the dump differs from the Linux build's" || return 1
}

# Many files in one run: each is dumped by a tessel.exe of its own, started
# with its arguments quoted for the Windows command line (a name with a
# blank); a missing file is named on standard error and the exit code is 1;
# the dumps are the Linux build's.
check_many_files() {
  local ini='[System]\r\nVerbose=On\r\n' dir linux
  dir=$(windows_folder "many files" "$ini")
  build_sample sample_scene.txt "$dir/red ship.bob"
  build_sample sample_scene.txt "$dir/b.bob"
  run_exe "$dir" tessel.exe "red ship.bob" missing.bob b.bob
  ((exit_code == 1)) || complain "exit code $exit_code, expected 1" || return 1
  grep -q -F "Dumped 2 of 3 files, 1 failed." "$work/last.stdout" || complain "no summary" || return 1
  grep -q -F "tessel: 'missing.bob': file not found: 'missing.bob'." "$work/last.stderr" ||
    complain "the missing file is not named" || return 1
  linux=$(linux_dump many "$ini" sample_scene.txt "red ship.bob")
  cmp -s "$dir/red ship.dmp" "$linux" || complain "the dump differs from the Linux build's" || return 1
  [[ -s $dir/b.dmp ]] || complain "no dump of b.bob" || return 1
}

run_check() { # title, command words...
  local title=$1 status=0
  shift
  "$@" || status=$?
  if ((status == 0)); then echo "windows/$title: passed"; else echo "windows/$title: FAILED"; fi
  record "windows/$title" "$status"
}

run_windows_checks() {
  local large='[System]\r\nVerbose=On\r\n[Dump]\r\n$0102=2I\r\n'
  local converted='[System]\r\nVerbose=On\r\nConvert=On\r\n[Const]\r\nF=0.5,float\r\nW=1,float\r\nC=1,float\r\n[Dump]\r\n$0102=2F\r\n'
  echo "== Windows-only checks"
  run_check "same file: OutputExt=.bob" check_same_file outputext '[System]\r\nOutputExt=.bob\r\n' none
  run_check "same file: hard link as dump" check_same_file hardlink '[System]\r\n' hard
  run_check "same file: symbolic link as dump" check_same_file symlink '[System]\r\n' symbolic
  run_check "dropped onto tessel.exe, paths with spaces" check_dropped_onto_exe
  run_check "many files in one run" check_many_files
  run_check "large input, plain" check_large_input plain "$large"
  run_check "large input, converted" check_large_input converted "$converted"
}

# ---- Main -------------------------------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-wine-run-XXXXXX")
trap 'rm -rf "$work"' EXIT

[[ -n $exe ]] || build_windows_exe
[[ -f $exe ]] || fail_setup "no tessel.exe at $exe"
check_system_dlls_only
build_host_tools
setup_wine
run_golden_cases
run_windows_checks
"$wineserver" -w || true # let this prefix's server end before we do

echo
((failed == 0)) || printf 'failed: %s\n' "${failures[@]}"
echo "$passed passed, $failed failed, $skipped skipped"
((failed == 0))
