#!/usr/bin/env bash
# render_test.sh BUILD SOURCE: the export drawn by an independent renderer
# (f3d, under a private virtual display) has the viewer's silhouette. For
# frame 0 and a frame in the middle of the sample's walk (and two frames of
# the right-handed test character's), the viewer's own headless
# frame and f3d's picture of the export of that pose (--pose) are compared;
# their silhouettes must agree to an intersection over union of 0.97. On a
# failure both pictures and their difference stay in BUILD/tests/vok2gltf/render.
# f3d also lists the motions of an export without colour keys.
set -euo pipefail
build=$1 source=$2
here=$build/tests/vok2gltf
out=$here/render
walk="歩く"
width=640 height=500   # the viewer's client area (a 640 x 480 request plus a menu bar's height)
for tool in Xvfb f3d; do
  command -v "$tool" >/dev/null || { echo "render_test: $tool is missing (tools/deps/gltf.txt)"; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "render_test: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
unset XAUTHORITY

# compare NAME DIR HANDEDNESS FRAMES...: the viewer plays the walk of
# DIR/VokSmpl.vok from frame 0, one frame a tick; each frame's export is
# drawn by f3d with the viewer's camera and compared.
status=0
compare() {
  local name=$1 dir=$2 handedness=$3
  shift 3
  local frames=("$@") last=${!#} frame picture camera
  timeout 120 "$build/app/vokviewer" --headless --dir "$dir" --ticks "$last" --capture "$work/$name" >/dev/null
  # shellcheck disable=SC2086
  read -r -a camera <<<"$("$here/f3d_camera" "$width" "$height" $handedness)"
  for frame in "${frames[@]}"; do
    picture=$name-$(printf 'frame-%05d' "$frame")
    "$build/tools/vok2gltf/vok2gltf" --pose "$walk:$frame" "$dir/VokSmpl.vok" "$work/$picture.glb"
    timeout 120 f3d --dry-run --quiet "$work/$picture.glb" --output "$work/$picture-f3d.png" \
      --resolution "$width,$height" --bg-color 0,0,0 "${camera[@]}"
    if ! "$here/silhouette_compare" "$work/$name/$(printf 'frame-%05d' "$frame").png" "$work/$picture-f3d.png" 0.97 \
        "$out/$picture-difference.png"; then
      cp "$work/$name/$(printf 'frame-%05d' "$frame").png" "$out/$picture-viewer.png"
      cp "$work/$picture-f3d.png" "$out/$picture-f3d.png"
      echo "render_test: $name, walk frame $frame differs; pictures in $out"
      status=1
    fi
  done
}
compare sample "$source/assets" "" 0 24
# The right-handed test character, whose faces show counter-clockwise.
mkdir -p "$work/handed-dir"
cp -r "$here/handed/parts" "$work/handed-dir/"
cp "$here/handed/handed.vok" "$work/handed-dir/VokSmpl.vok"
compare handed "$work/handed-dir" right-handed 0 1

# Without colour keys the motions are readable by f3d too (its glTF reader
# refuses a whole animation that has a KHR_animation_pointer channel).
"$build/tools/vok2gltf/vok2gltf" --no-color-keys "$source/assets/VokSmpl.vok" "$work/motions.glb"
timeout 120 f3d --dry-run --verbose "$work/motions.glb" --animation-index 1 --output "$work/motions.png" \
  --resolution 64,50 >"$work/f3d.log" 2>&1 || true
if ! grep -q "1: $walk" "$work/f3d.log"; then
  echo "render_test: f3d does not list the walk among the export's animations:"
  cat "$work/f3d.log"
  status=1
fi
exit $status
