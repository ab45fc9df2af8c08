#!/usr/bin/env bash
# validate_test.sh BUILD SOURCE: the Khronos validator finds no error and no
# warning in the exports of the sample character (.glb and .gltf, all
# motions, a still pose, the walk without colour keys), of the right-handed
# test character and of every character under assets/examples/*/.
set -euo pipefail
build=$1 source=$2
here=$build/tests/vok2gltf
tool=$build/tools/vok2gltf/vok2gltf
modules=$here/npm/node_modules
[ -f "$modules/gltf-validator/package.json" ] || { echo "validate_test: the validator is not installed ($modules)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=()
"$tool" "$source/assets/VokSmpl.vok" "$work/sample.glb"
"$tool" "$source/assets/VokSmpl.vok" "$work/sample.gltf"
"$tool" --pose "歩く:24" "$source/assets/VokSmpl.vok" "$work/sample-pose.glb"
"$tool" --no-color-keys --motion "歩く" "$source/assets/VokSmpl.vok" "$work/sample-walk.glb"
files+=("$work/sample.glb" "$work/sample.gltf" "$work/sample-pose.glb" "$work/sample-walk.glb")
"$tool" "$here/handed/handed.vok" "$work/handed.glb"
files+=("$work/handed.glb")
shopt -s nullglob
for character in "$source"/assets/examples/*/*.vok; do
  name=$(basename "$(dirname "$character")")-$(basename "$character" .vok)
  "$tool" "$character" "$work/$name.glb"
  files+=("$work/$name.glb")
done
NODE_PATH=$modules node "$source/tests/vok2gltf/validate.js" "${files[@]}"
