#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# CI stage: the Windows build and the release packages. Cross-builds
# tessel.exe with mingw-w64, packs the Windows zip, runs every golden case
# and the Windows-only checks under Wine against the tessel.exe taken from
# that zip, then packs the Linux tarball and .deb and runs the packed tessel
# once. Needs root for apt-get on a fresh Debian 12; non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

win_build=build-win
host_build=build-winhost

# shellcheck source=packages.sh
source .ci/packages.sh

fail() {
  echo "windows stage: $*" >&2
  exit 1
}

# The archive holds exactly these files below its one top folder.
check_listing() { # archive, expected files...
  local archive=$1 listing want
  shift
  listing=$(cmake -E tar tf "$archive" | sed 's|^[^/]*/||' | grep -v '/$' | sort)
  want=$(printf '%s\n' "$@" | sort)
  [[ $listing == "$want" ]] || fail "$archive holds:
$listing
expected:
$want"
  echo "== $archive: $(echo $listing)"
}

# Runs a packed tessel (with the launcher words before it) on a small
# model beside it; the dump must appear beside the model.
smoke_run() { # folder, command words...
  local dir=$1
  shift
  "$host_build/tools/bobgen" tests/wine/sample_scene.txt "$dir/sample scene.bob"
  (cd "$dir" && "$@" "sample scene.bob" </dev/null)
  [[ -s "$dir/sample scene.dmp" ]] || fail "the packed tessel in $dir wrote no dump"
}

# Wine runs tessel.exe; the large inputs of compare_large under it must
# dump what they dump on Linux.
with_wine() {
  (
    export WINEPREFIX="${TESSEL_WINEPREFIX:-/tmp/tessel-wine-$(id -u)}" WINEDEBUG=-all
    unset DISPLAY WAYLAND_DISPLAY
    wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine)
    "$@" "$wine"
  )
}

# A model and a scene large enough for their tables and frame runs to be
# formatted in many pieces by worker threads, in both forms: tessel.exe
# under Wine must write the same dumps as tessel on Linux.
compare_large() { # the wine command (added by with_wine)
  local wine=$1 kind convert dir
  cmake --build "$host_build" --target tessel gen_large >/dev/null
  for kind in model scene; do
    "$host_build/tools/gen_large" "$kind" 3 1 "$work/$kind.bob"
    for convert in Off On; do
      dir=$work/large-$kind-$convert
      mkdir -p "$dir/linux" "$dir/windows"
      cp "$host_build/tessel" "$dir/linux/"
      cp "$unpacked/tessel.exe" "$dir/windows/"
      for side in linux windows; do
        sed "s/^Convert=.*/Convert=$convert/" "bench/$kind.ini" > "$dir/$side/tessel.ini"
        cp "$work/$kind.bob" "$dir/$side/"
      done
      (cd "$dir/linux" && ./tessel "$kind.bob" >/dev/null)
      (cd "$dir/windows" && timeout 300 "$wine" tessel.exe "$kind.bob" </dev/null >/dev/null)
      cmp "$dir/linux/$kind.dmp" "$dir/windows/$kind.dmp" || fail "$kind, Convert=$convert: tessel.exe wrote another dump"
      echo "== large $kind, Convert=$convert: the same $(stat -c %s "$dir/linux/$kind.dmp") bytes under Wine"
      rm -rf "$dir"
    done
  done
}

install_missing cmake ninja-build g++ libgtest-dev libgmock-dev dpkg-dev g++-mingw-w64-x86-64 \
  g++-mingw-w64-x86-64-posix wine64

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-ci-windows-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Windows zip"
cmake -S . -B "$win_build" -G Ninja -DTESSEL_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$win_build" --target package
zip=$(realpath "$win_build"/tessel-*-win64.zip)
check_listing "$zip" tessel.exe tessel.ini README.md LICENSE
(cd "$work" && cmake -E tar xf "$zip")
unpacked=$(ls -d "$work"/tessel-*-win64)

echo "== golden cases and Windows-only checks under Wine, on the packed tessel.exe"
bash tests/wine/run_golden_under_wine.sh --exe "$unpacked/tessel.exe" --host-build "$host_build"
with_wine compare_large

echo "== Linux tarball and .deb"
# The packages take tessel as built; cpack run directly (not the package
# target, which builds everything) leaves the unit tests alone.
cmake -S . -B "$host_build" -G Ninja -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$host_build" --target tessel
(cd "$host_build" && cpack)
tarball=$(ls "$host_build"/tessel-*-Linux.tar.gz)
deb=$(ls "$host_build"/tessel_*.deb)
check_listing "$tarball" bin/tessel bin/tessel.ini share/doc/tessel/README.md share/doc/tessel/LICENSE
dpkg-deb -x "$deb" "$work/deb"
[[ -x $work/deb/usr/bin/tessel && -f $work/deb/usr/bin/tessel.ini ]] || fail "$deb lacks usr/bin/tessel or its tessel.ini"
echo "== $deb: $(dpkg-deb -f "$deb" Package Version Architecture Depends | tr '\n' ' ')"

echo "== the packed programs run with the packed tessel.ini"
smoke_run "$work/deb/usr/bin" ./tessel
wine_smoke_run() { smoke_run "$unpacked" timeout 60 "$1" tessel.exe; }
with_wine wine_smoke_run
echo "== Windows stage passed: $zip $tarball $deb"
