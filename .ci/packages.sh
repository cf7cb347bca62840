# Sourced by the CI stages: installs the Debian packages named that are not
# installed yet (apt-get update runs only when something is missing).
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  if ((${#missing[@]})); then
    echo "== installing: ${missing[*]}"
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# What the export checks (tests/export_test.sh) open the exported files
# with: assimp from Debian's assimp-utils, and the glTF validator, the npm
# package gltf-validator run by node, installed under the folder given
# (npm only when it is not there yet). Node and npm come from Debian where
# the machine has none.
gltf_validator_version=2.0.0-dev.3.10
install_export_checkers() { # <folder for the npm package>
  local folder=$1
  install_missing assimp-utils
  command -v node >/dev/null || install_missing nodejs
  command -v npm >/dev/null || install_missing npm
  if ! grep -qs "\"version\": \"$gltf_validator_version\"" "$folder/node_modules/gltf-validator/package.json"; then
    echo "== installing gltf-validator $gltf_validator_version in $folder"
    mkdir -p "$folder"
    npm install --prefix "$folder" --no-save --no-audit --no-fund --loglevel=error \
      "gltf-validator@$gltf_validator_version"
  fi
}
