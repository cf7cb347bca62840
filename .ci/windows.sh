#!/usr/bin/env bash
# tessel: dumps X2 BOB model files as commented text.
#
# CI stage: the Windows build and the release packages. Cross-builds
# tessel.exe and tessel-asm.exe with mingw-w64, packs the Windows zip, runs
# every golden case and the Windows-only checks under Wine against the
# tessel.exe taken from that zip, then packs the Linux tarball and .deb, checks what each package
# holds and the .deb with lintian (no error, no warning), installs the .deb
# with dpkg into a throwaway root and runs the packed programs once. Needs
# root for apt-get, dpkg --root and chroot on a fresh Debian 12;
# non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
# The packed programs are to find their configuration themselves.
unset TESSEL_INI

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
  listing=$(cmake -E tar tf "$archive" | sed 's|^[^/]*/||' | grep -v -e '/$' -e '^$' | sort)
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

# The assembler, packed beside tessel: the sample model built by the
# packed bobgen (bobgen's words first, then tessel's, then tessel-asm's),
# dumped, and its dump, copied to back.dmp, assembled back into the model
# byte for byte. The programs are run in the folder and name its files by
# the path they see it under ("." or, under chroot, the path in the root).
asm_smoke_run() { # folder, its path as seen, then three commands of launcher words and program, each ended by --
  local dir=$1 seen=$2 bobgen=() tessel=() asm=()
  shift 2
  while [[ $1 != -- ]]; do bobgen+=("$1"); shift; done
  shift
  while [[ $1 != -- ]]; do tessel+=("$1"); shift; done
  shift
  while [[ $1 != -- ]]; do asm+=("$1"); shift; done
  cp examples/ship.txt "$dir/ship.txt"
  (cd "$dir" && "${bobgen[@]}" "$seen/ship.txt" "$seen/ship.bob" </dev/null &&
    "${tessel[@]}" "$seen/ship.bob" </dev/null >/dev/null)
  cp "$dir/ship.dmp" "$dir/back.dmp"
  (cd "$dir" && "${asm[@]}" "$seen/back.dmp" </dev/null)
  cmp "$dir/back.bob" "$dir/ship.bob" || fail "the packed tessel-asm in $dir did not give the sample model back"
  echo "== the packed tessel-asm in $dir gave the sample model back"
}

# The manual pages the Linux packages hold below folder: the assembler's
# once it is written.
packed_pages() { # folder
  local page
  for page in tessel bobgen tessel-asm; do
    [[ -f docs/man/$page.1.in ]] && echo "$1/$page.1.gz"
  done
}

# The documents the README links, and their pictures, as the packages
# hold them below folder.
packed_docs() { # folder
  local doc
  for doc in docs/*.md docs/*.png; do echo "$1/$doc"; done
}

# The .deb installed with dpkg into a throwaway root, with the libraries
# its programs need, so that they run there under chroot and read the
# root's /etc/tessel/tessel.ini; the machine's own /etc is not touched.
install_deb_in_root() { # deb, root
  local deb=$1 root=$2 lib
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/work"
  touch "$root/var/lib/dpkg/status"
  # The root has no libc6 package of its own: the libraries are copied in.
  dpkg --root="$root" --force-depends -i "$deb" >/dev/null 2>&1 || fail "dpkg could not install $deb"
  dpkg --root="$root" -s tessel | grep -q '^ /etc/tessel/tessel.ini ' || fail "dpkg did not take /etc/tessel/tessel.ini as a conffile"
  ldd "$root/usr/bin/tessel" "$root/usr/bin/tessel-asm" "$root/usr/bin/bobgen" |
    awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// && $2 ~ /^\(/ {print $1}' | sort -u |
    while read -r lib; do
      mkdir -p "$root$(dirname "$lib")"
      cp -L "$lib" "$root$lib"
    done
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
  g++-mingw-w64-x86-64-posix wine64 lintian

work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-ci-windows-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== Windows zip"
cmake -S . -B "$win_build" -G Ninja -DTESSEL_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$win_build" --target package
zip=$(realpath "$win_build"/tessel-*-win64.zip)
mapfile -t zip_docs < <(packed_docs .)
check_listing "$zip" tessel.exe tessel-asm.exe bobgen.exe tessel.ini README.md LICENSE "${zip_docs[@]#./}"
(cd "$work" && cmake -E tar xf "$zip")
unpacked=$(ls -d "$work"/tessel-*-win64)

echo "== golden cases and Windows-only checks under Wine, on the packed tessel.exe"
bash tests/wine/run_golden_under_wine.sh --exe "$unpacked/tessel.exe" --host-build "$host_build"
with_wine compare_large

echo "== Linux tarball and .deb"
# The packages take tessel as built; cpack run directly (not the package
# target, which builds everything) leaves the unit tests alone.
cmake -S . -B "$host_build" -G Ninja -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$host_build" --target tessel tessel-asm bobgen
(cd "$host_build" && cpack)
tarball=$(realpath "$host_build"/tessel-*-Linux.tar.gz)
deb=$(realpath "$host_build"/tessel_*.deb)
mapfile -t tarball_docs < <(packed_docs share/doc/tessel)
mapfile -t tarball_pages < <(packed_pages share/man/man1)
check_listing "$tarball" bin/tessel bin/tessel-asm bin/bobgen bin/tessel.ini share/doc/tessel/README.md \
  share/doc/tessel/LICENSE "${tarball_docs[@]}" "${tarball_pages[@]}"
dpkg-deb --fsys-tarfile "$deb" > "$work/deb.tar"
mapfile -t deb_docs < <(packed_docs usr/share/doc/tessel)
mapfile -t deb_pages < <(packed_pages usr/share/man/man1)
check_listing "$work/deb.tar" usr/bin/tessel usr/bin/tessel-asm usr/bin/bobgen etc/tessel/tessel.ini \
  usr/share/doc/tessel/README.md usr/share/doc/tessel/LICENSE usr/share/doc/tessel/copyright \
  usr/share/doc/tessel/changelog.gz "${deb_docs[@]}" "${deb_pages[@]}"
[[ $(dpkg-deb --info "$deb" conffiles) == /etc/tessel/tessel.ini ]] || fail "$deb: conffiles is not /etc/tessel/tessel.ini"
echo "== $deb: $(dpkg-deb -f "$deb" Package Version Architecture Depends | tr '\n' ' ')"
echo "== lintian $deb"
lintian --fail-on error,warning "$deb" || fail "lintian reports errors or warnings on $deb"

echo "== the packed programs run with the packed tessel.ini"
(cd "$work" && cmake -E tar xf "$tarball")
tarball_bin=$(ls -d "$work"/tessel-*-Linux)/bin
smoke_run "$tarball_bin" ./tessel
asm_smoke_run "$tarball_bin" . ./bobgen -- ./tessel -- ./tessel-asm --
# The .deb's tessel finds no tessel.ini beside it and reads /etc's; the
# sample is built by the packed bobgen, and the dump must be the one the
# tarball's tessel wrote with the same shipped configuration.
root=$work/root
install_deb_in_root "$deb" "$root"
[[ ! -e $root/usr/bin/tessel.ini ]] || fail "$deb puts a tessel.ini beside tessel"
cp tests/wine/sample_scene.txt "$root/work/"
chroot "$root" /usr/bin/bobgen /work/sample_scene.txt "/work/sample scene.bob"
cmp "$root/work/sample scene.bob" "$tarball_bin/sample scene.bob" ||
  fail "the .deb's bobgen built another sample"
chroot "$root" /usr/bin/tessel "/work/sample scene.bob" </dev/null
LC_ALL=C sed -i '1s|/work/sample scene.bob|sample scene.bob|' "$root/work/sample scene.dmp"
cmp "$root/work/sample scene.dmp" "$tarball_bin/sample scene.dmp" ||
  fail "the .deb's tessel with /etc/tessel/tessel.ini wrote another dump"
echo "== the .deb's tessel read /etc/tessel/tessel.ini"
# The .deb's tessel-asm reads /etc's configuration too.
mkdir -p "$root/work/asm"
asm_smoke_run "$root/work/asm" /work/asm chroot "$root" /usr/bin/bobgen -- chroot "$root" /usr/bin/tessel -- \
  chroot "$root" /usr/bin/tessel-asm --
wine_smoke_run() {
  smoke_run "$unpacked" timeout 60 "$1" tessel.exe
  (cd "$unpacked" && timeout 60 "$1" bobgen.exe ../sample.txt sample.bob </dev/null)
  cmp "$unpacked/sample.bob" "$unpacked/sample scene.bob" || fail "bobgen.exe built another sample"
  asm_smoke_run "$unpacked" . timeout 60 "$1" bobgen.exe -- timeout 60 "$1" tessel.exe -- timeout 60 "$1" tessel-asm.exe --
}
cp tests/wine/sample_scene.txt "$work/sample.txt"
with_wine wine_smoke_run
echo "== Windows stage passed: $zip $tarball $deb"
