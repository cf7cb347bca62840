#!/usr/bin/env bash
# Exports end to end: each input is exported with `--export obj --export
# gltf`, and what the files hold is checked against what the input holds,
# read off its plain verbose dump (one point line a point, one entry line a
# part entry, one MATERIAL5 line a material):
#   - the OBJ has a v and a vt line per point and an f line per entry whose
#     three points its body has, and an MTL material per material of a
#     model and per index such an entry names without one;
#   - assimp (assimp-utils) opens both files and counts those faces and
#     materials, and for the glTF a mesh per body and material of its
#     triangles (or one of its points alone), each with the body's points
#     as vertices, its bones by name in their order and, per point, a
#     weight on each of its up to four bones of the largest positive
#     weights (one where it has none); the bounds are the points' scaled
#     by F;
#   - the glTF validator finds no error and no warning in any .glb;
#   - the console says nothing for an input whose entries all went out,
#     and one line with the number of entries left out otherwise, in a run
#     of its own and in a batch of two jobs alike.
# The inputs: the examples with the configurations they ship with, models
# described under tests/export/, a model and a scene of tools/gen_large,
# and damaged ones: cut short at several places, entries naming points
# their body lacks, a point of unknown tag.
#
# Without assimp, node or the gltf-validator package the checks are
# skipped (exit 0), unless TESSEL_EXPORT_CHECKS=required, as CI sets it.
#
# Usage: export_test.sh <tessel> <bobgen> <gen_large> [<validator script>]
set -uo pipefail
export LC_ALL=C
tessel=$1
bobgen=$2
gen_large=$3
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
validator=${4:-$here/gltf_validate.js}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# Faults of tessel that are known and not fixed yet, as "case: message"
# patterns: a check that fails so is reported as known, and a known fault
# whose check passes fails the run, so that the list is emptied as they are
# fixed.
known_faults=()
declare -A known_seen=()
fail() {
  local known
  for known in "${known_faults[@]}"; do
    # shellcheck disable=SC2053
    if [[ "$case: $*" == $known ]]; then
      echo "KNOWN FAULT $case: $*"
      known_seen[$known]=1
      return
    fi
  done
  echo "FAIL $case: $*"
  failures=$((failures + 1))
}

skip() {
  if [[ ${TESSEL_EXPORT_CHECKS:-} == required ]]; then
    echo "FAIL: $1, and the export checks are required here"
    exit 1
  fi
  echo "SKIP export checks: $1"
  exit 0
}
command -v assimp >/dev/null || skip "assimp is not installed (Debian package assimp-utils)"
command -v node >/dev/null || skip "node is not installed"
# The script loads the package before it reads a file: 3 says it is missing.
node "$validator" "$work/none.glb" >/dev/null 2>&1
[[ $? != 3 ]] || skip "the npm package gltf-validator is not installed (see $validator)"

# ---- what the input holds -----------------------------------------------------

# The configuration a case's dump is read with: the case's own, verbose and
# plain (a converted dump merges points).
verbose_ini() { # <ini> <out>
  awk '{ sub(/\r$/, "") }
       /^[ \t]*[Vv][Ee][Rr][Bb][Oo][Ss][Ee][ \t]*=/ || /^[ \t]*[Cc][Oo][Nn][Vv][Ee][Rr][Tt][ \t]*=/ { next }
       { print }
       tolower($0) ~ /^\[system\]/ { print "Verbose=On"; print "Convert=Off"; found = 1 }
       END { if (!found) { print "[System]"; print "Verbose=On"; print "Convert=Off" } }' "$1" >"$2"
}

# Reads a verbose plain dump; prints "name value" lines: points, entries,
# kept (entries whose three points their body has), materials (of the
# models and the indices kept entries name without one), mat5 (those of
# the models), gltf_materials (those kept entries name), gltf_meshes,
# gltf_vertices, gltf_faces, gltf_min and gltf_max (the
# points' bounds, scaled by F), then one "mesh <bones> <weights>" line per
# glTF mesh in order: its body's bone names joined by '|' ('-': none) and
# the number of the vertices' weights.
# Names stay in the dump's Windows-1251.
read_dump() { # <dump> <F>
  awk -v F="$2" '
    function finish_body(   n, meshes, i, v, list) {
      if (!in_body) return
      in_body = 0
      n = 0
      for (m in body_materials) n++
      if (points == 0) return
      meshes = n > 0 ? n : 1
      gltf_meshes += meshes
      gltf_vertices += points * meshes
      gltf_faces += body_kept > 0 ? body_kept : points
      list = bone_count > 0 ? bone_list : "-"
      weights = 0
      for (v = 0; v < points; v++) {
        if (bone_count == 0) continue
        weights += (v in influences) ? (influences[v] > 4 ? 4 : (influences[v] == 0 ? 1 : influences[v])) : 1
      }
      for (i = 0; i < meshes; i++) meshes_text = meshes_text "mesh " list " " weights "\n"
    }
    function new_body() {
      finish_body()
      in_body = 1
      points = 0; body_kept = 0; bone_count = 0; bone_list = ""; section = ""
      split("", influences); split("", body_materials)
    }
    function finish_model(   m) {
      finish_body()
      if (!in_model) return
      in_model = 0
      materials += model_materials
      mat5 += model_materials
      for (m in named) {
        used++
        if (m + 0 < 0 || m + 0 >= model_materials) materials++
      }
    }
    function bound(x, i) {
      x *= F
      if (!have_bounds || x < lo[i]) lo[i] = x
      if (!have_bounds || x > hi[i]) hi[i] = x
    }
    { sub(/\r$/, "") }
    /^\/\/BOB1$/ { finish_model(); in_model = 1; model_materials = 0; split("", named); next }
    /^\/\/ End BOB1$/ { finish_model(); next }
    !in_model { next }
    /^$/ { section = ""; next }
    /^MATERIAL5: / { model_materials++; next }
    section == "" && /^-?[0-9]+; \/\/ / { new_body(); next }
    !in_body { next }
    /^BONES: [0-9]+;$/ { section = "bones"; next }
    /^WEIGHTS [0-9]+;$/ { section = "weights"; weight_row = 0; next }
    section == "bones" && /;  \/\/ [0-9]+$/ {
      name = $0
      sub(/;  \/\/ [0-9]+$/, "", name)
      bone_list = bone_count == 0 ? name : bone_list "|" name
      bone_count++
      next
    }
    section == "weights" && /^[0-9]+;/ {
      # count; bone; weight; bone; weight; ... // row
      line = $0
      sub(/ *\/\/.*$/, "", line)
      n = split(line, v, /; */)
      split("", sum)
      for (k = 0; k < v[1]; k++) sum[v[2 + 2 * k] + 0] += v[3 + 2 * k]
      count = 0
      for (b in sum) if (b + 0 < bone_count && sum[b] > 0) count++
      influences[weight_row++] = count
      next
    }
    /^\/\/ [^ ]+ = -?[0-9]+$/ { material = $NF + 0; next }
    /^-?[0-9]+; -?[0-9]+; -?[0-9]+; -?[0-9]+; \/\/ [0-9]+$/ {
      split($0, v, /; */)
      entries++
      if (v[1] < 0 || v[1] >= points || v[2] < 0 || v[2] >= points || v[3] < 0 || v[3] >= points) next
      kept++
      body_kept++
      body_materials[material] = 1
      named[material] = 1
      next
    }
    /^(25|27|31);( -?[0-9]+;)+ \/\/ [0-9]+$/ {
      n = split($0, v, /; */) - 1  # the values and the tag, without the row
      if (n != (v[1] == 25 ? 8 : v[1] == 27 ? 10 : 12)) next
      bound(v[2], 1); bound(v[3], 2); bound(v[4], 3)
      have_bounds = 1
      points++
      total_points++
      next
    }
    END {
      finish_model()
      print "points", total_points + 0
      print "entries", entries + 0
      print "kept", kept + 0
      print "materials", materials + 0
      print "mat5", mat5 + 0
      print "gltf_materials", used + 0
      print "gltf_meshes", gltf_meshes + 0
      print "gltf_vertices", gltf_vertices + 0
      print "gltf_faces", gltf_faces + 0
      if (have_bounds) {
        printf "gltf_min %.6f %.6f %.6f\n", lo[1], lo[2], lo[3]
        printf "gltf_max %.6f %.6f %.6f\n", hi[1], hi[2], hi[3]
      }
      printf "%s", meshes_text
    }' "$1"
}

# The value of a "name value" line of the expectation.
expect() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }' "$dir/expected"; }

# The F constant of a configuration, 1 where it has none.
scale_f() {
  awk -F '[=,]' '{ sub(/\r$/, "") } /^\[/ { in_const = tolower($0) ~ /^\[const\]/ }
                 in_const && $1 == "F" { print $2 + 0; found = 1; exit }
                 END { if (!found) print 1 }' "$1"
}

# ---- what the exports hold -------------------------------------------------

# "<name>: <number>" of assimp's summary.
info_value() { awk -v k="$1:" '$1 == k { print $2; exit }' "$2"; }

# One "mesh <bones> <weights>" line per mesh of assimp's XML dump: the
# bones' names joined by '|' ('-': none) and the number of weights above 0.
meshes_of() {
  awk '
    function flush() { if (in_mesh) printf "mesh %s %d\n", bones == "" ? "-" : bones, weights }
    /<Mesh / { flush(); in_mesh = 1; bones = ""; weights = 0; next }
    /<Bone name="/ { name = $0; sub(/^[^"]*"/, "", name); sub(/">.*$/, "", name); bones = bones == "" ? name : bones "|" name; next }
    /<Weight index=/ { in_weight = 1; next }
    in_weight { in_weight = 0; if ($1 + 0 > 0) weights++ }
    END { flush() }' "$1"
}

point_text() { awk '{ printf "(%.6f %.6f %.6f)", $1, $2, $3 }' <<<"$1"; }

# ---- one case -----------------------------------------------------------------

glb_files=()
single_err=()

# check_case <name> <input.bob> <ini>: exports the input in a folder of its
# own with the configuration as tessel.ini and checks the files.
check_case() {
  case=$1
  local input=$2 ini=$3 base
  dir=$work/$case
  base=$case.bob
  mkdir -p "$dir/dump"
  cp "$tessel" "$dir/tessel"
  cp "$ini" "$dir/tessel.ini"
  cp "$input" "$dir/$base"
  cp "$tessel" "$dir/dump/"
  cp "$input" "$dir/dump/$base"
  verbose_ini "$ini" "$dir/dump/tessel.ini"
  (cd "$dir/dump" && ./tessel "$base" >/dev/null 2>&1)
  [[ -s $dir/dump/$case.dmp ]] || { fail "no dump to read the input off"; return; }
  read_dump "$dir/dump/$case.dmp" "$(scale_f "$ini")" | iconv -f CP1251 -t UTF-8 >"$dir/expected"

  (cd "$dir" && ./tessel --export obj --export gltf "$base" </dev/null >"$dir/out" 2>"$dir/err")
  local code=$? left_out want_err
  [[ $code == 0 ]] || fail "exit code $code ($(cat "$dir/err"))"
  [[ ! -s $dir/out ]] || fail "standard output: $(cat "$dir/out")"
  left_out=$(($(expect entries) - $(expect kept)))
  want_err=""
  ((left_out == 0)) || want_err="tessel: in '$base' $left_out part entries were left out of the export: they name no point of their body, or a point of unknown kind."$'\r'
  [[ $(cat "$dir/err") == "$want_err" ]] || fail "standard error: '$(cat "$dir/err")', expected '$want_err'"
  single_err+=("$want_err")
  [[ ! -e $dir/$case.dmp ]] || fail "a dump was written"
  local ext
  for ext in obj mtl glb; do
    [[ -s $dir/$case.$ext ]] || { fail "no $case.$ext"; return; }
  done
  check_obj
  check_glb
  glb_files+=("$dir/$case.glb")
}

check_obj() {
  local obj=$dir/$case.obj kept
  kept=$(expect kept)
  [[ $(grep -c '^v ' "$obj") == $(expect points) ]] || fail "OBJ: $(grep -c '^v ' "$obj") v lines, expected $(expect points)"
  [[ $(grep -c '^vt ' "$obj") == $(expect points) ]] || fail "OBJ: $(grep -c '^vt ' "$obj") vt lines, expected $(expect points)"
  [[ $(grep -c '^f ' "$obj") == "$kept" ]] || fail "OBJ: $(grep -c '^f ' "$obj") f lines, expected $kept"
  [[ $(grep -c '^newmtl ' "$dir/$case.mtl") == $(expect materials) ]] ||
    fail "MTL: $(grep -c '^newmtl ' "$dir/$case.mtl") materials, expected $(expect materials)"
  ((kept > 0)) || return  # no face: nothing that assimp must open
  if ! (cd "$dir" && assimp info "$case.obj" -r >"$dir/obj.info" 2>&1); then
    fail "assimp cannot open the OBJ: $(grep -a ERROR "$dir/obj.info")"
    return
  fi
  # assimp gives every corner of a face a vertex of its own, and adds a
  # default material.
  local got want
  got="$(info_value Faces "$dir/obj.info") $(info_value Vertices "$dir/obj.info") $(info_value Materials "$dir/obj.info")"
  want="$kept $((3 * kept)) $(($(expect materials) + 1))"
  [[ $got == "$want" ]] || fail "assimp's OBJ faces, vertices, materials: $got, expected $want"
}

check_glb() {
  local glb=$case.glb got want
  # Every material is in the file, those of the models with their words.
  got="$(grep -ao '"pbrMetallicRoughness"' "$dir/$glb" | wc -l) $(grep -ao '"mat5":\[' "$dir/$glb" | wc -l)"
  want="$(expect materials) $(expect mat5)"
  [[ $got == "$want" ]] || fail "glTF: $got materials and MAT5 word lists, expected $want"
  (($(expect gltf_meshes) > 0)) || return  # no mesh: nothing that assimp must open
  if ! (cd "$dir" && assimp info "$glb" -r >"$dir/glb.info" 2>&1 && assimp dump "$glb" glb.xml -r >/dev/null 2>&1); then
    fail "assimp cannot open the glTF: $(grep -a ERROR "$dir/glb.info")"
    return
  fi
  # assimp reads the materials that primitives name, and adds a default one.
  got="$(info_value Meshes "$dir/glb.info") $(info_value Vertices "$dir/glb.info") $(info_value Faces "$dir/glb.info")"
  got+=" $(info_value Materials "$dir/glb.info")"
  want="$(expect gltf_meshes) $(expect gltf_vertices) $(expect gltf_faces) $(($(expect gltf_materials) + 1))"
  [[ $got == "$want" ]] || fail "assimp's glTF meshes, vertices, faces, materials: $got, expected $want"
  got=$(grep -a '^Minimum point' "$dir/glb.info" | sed 's/^[^(]*//')$(grep -a '^Maximum point' "$dir/glb.info" | sed 's/^[^(]*//')
  want=$(point_text "$(expect gltf_min)")$(point_text "$(expect gltf_max)")
  [[ $got == "$want" ]] || fail "assimp's glTF bounds: $got, expected $want"
  meshes_of "$dir/glb.xml" >"$dir/meshes"
  grep '^mesh ' "$dir/expected" >"$dir/meshes.expected"
  diff "$dir/meshes.expected" "$dir/meshes" >"$dir/meshes.diff" ||
    fail "glTF bones and weights per mesh differ (< expected, > assimp's):"$'\n'"$(cat "$dir/meshes.diff")"
}

# ---- the inputs -----------------------------------------------------------------

for name in bodies bad_entries unknown_tag; do
  "$bobgen" "$here/export/$name.txt" "$work/$name.bob" || exit 1
done
"$gen_large" model 4 1 "$work/large_model.bob" || exit 1  # a body of more than 65535 points
"$gen_large" scene 1 1 "$work/large_scene.bob" || exit 1
printf '[System]\r\n' >"$work/plain.ini"

# name | input | configuration
clean_cases=(
  "ship $repo/examples/ship.bob $repo/tessel.ini"
  "scene $repo/examples/scene.bob $repo/examples/scene.ini"
  "bodies $work/bodies.bob $work/plain.ini"
  "large_model $work/large_model.bob $repo/bench/model.ini"
  "large_scene $work/large_scene.bob $repo/bench/scene.ini"
)

# The damaged inputs: the three bodies cut short inside each table and
# before the model's closing tag, and the two faulty descriptions.
offset_of() { # <tag> <which>: the byte offset of the tag's n-th occurrence
  grep -abo "$1" "$work/bodies.bob" | sed -n "${2}p" | cut -d: -f1
}
size=$(stat -c %s "$work/bodies.bob")
# name | bytes kept
cuts=(
  "cut_in_materials $(($(offset_of MAT5 1) + 60))"
  "cut_in_bones $(($(offset_of BONE 1) + 14))"
  "cut_in_points $(($(offset_of POIN 1) + 8 + 2 * 30 + 5))"
  "cut_in_weights $(($(offset_of WEIG 1) + 30))"
  "cut_in_first_part $(($(offset_of PART 1) + 40))"
  "cut_in_second_part $(($(offset_of PART 1) + 96))"
  "cut_in_second_body $(($(offset_of PART 2) + 30))"
  "cut_before_the_end $((size - 4))"
)
damaged_cases=(
  "bad_entries $work/bad_entries.bob $work/plain.ini"
  "unknown_tag $work/unknown_tag.bob $work/plain.ini"
)
for cut in "${cuts[@]}"; do
  read -r name bytes <<<"$cut"
  head -c "$bytes" "$work/bodies.bob" >"$work/$name.bob"
  damaged_cases+=("$name $work/$name.bob $work/plain.ini")
done

for entry in "${clean_cases[@]}"; do
  read -r name input ini <<<"$entry"
  check_case "$name" "$input" "$ini"
  [[ $(expect entries) == $(expect kept) ]] || fail "the input was meant to have no faulty entry"
done
for entry in "${damaged_cases[@]}"; do
  read -r name input ini <<<"$entry"
  check_case "$name" "$input" "$ini"
done
case=damaged
(($(awk '$1 == "entries" { e = $2 } $1 == "kept" { k = $2 } END { print e - k }' "$work"/bad_entries/expected) == 5)) ||
  fail "bad_entries: the dump shows other entries than the description holds"
(($(awk '$1 == "entries" { e = $2 } $1 == "kept" { k = $2 } END { print e - k }' "$work"/unknown_tag/expected) == 2)) ||
  fail "unknown_tag: the dump shows other entries than the description holds"

# The damaged inputs as one batch of two jobs: the same lines, and the
# summary.
case=damaged_batch
dir=$work/$case
mkdir "$dir"
cp "$tessel" "$work/plain.ini" "$dir/"
mv "$dir/plain.ini" "$dir/tessel.ini"
names=()
for entry in "${damaged_cases[@]}"; do
  read -r name input ini <<<"$entry"
  cp "$input" "$dir/$name.bob"
  names+=("$name.bob")
done
(cd "$dir" && ./tessel --jobs 2 --export obj --export gltf "${names[@]}" </dev/null >"$dir.out" 2>"$dir.err")
code=$?
[[ $code == 0 ]] || fail "exit code $code"
[[ $(head -n 1 "$dir.out") == "Exported ${#names[@]} of ${#names[@]} files."$'\r' ]] || fail "summary: $(cat "$dir.out")"
diff <(printf '%s\n' "${single_err[@]:${#clean_cases[@]}}" | grep . | sort) <(sort "$dir.err") >"$dir.diff" ||
  fail "the batch's lines differ from the single runs' (< single, > batch):"$'\n'"$(cat "$dir.diff")"

# ---- the glTF validator -----------------------------------------------------------

case=validator
node "$validator" "${glb_files[@]}" >"$work/validator.out" 2>&1
code=$?
[[ $code == 0 ]] || fail "exit code $code:"$'\n'"$(grep -v ': errors 0 warnings 0 ' "$work/validator.out")"
[[ $(grep -c ': errors 0 warnings 0 ' "$work/validator.out") == "${#glb_files[@]}" ]] ||
  fail "not every file was validated: $(cat "$work/validator.out")"

case=known_faults
for known in "${known_faults[@]}"; do
  [[ -n ${known_seen[$known]:-} ]] || fail "'$known' no longer fails: take it off the list"
done

if ((failures)); then
  echo "$failures checks failed"
  exit 1
fi
echo "all export cases passed: ${#glb_files[@]} inputs"
