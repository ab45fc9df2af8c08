#!/usr/bin/env bash
# render_test.sh BUILD SOURCE: the export drawn by an independent renderer
# (f3d, under a private virtual display) has the viewer's silhouette. For
# frame 0 and a frame in the middle of the walk, the viewer's own headless
# frame and f3d's picture of the export of that pose (--pose) are compared;
# their silhouettes must agree to an intersection over union of 0.97. On a
# failure both pictures and their difference stay in BUILD/tests/vok2gltf/render.
# f3d also lists the motions of an export without colour keys.
set -euo pipefail
build=$1 source=$2
here=$build/tests/vok2gltf
out=$here/render
walk="歩く"
frames=(0 24)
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
export DISPLAY=":$(head -1 "$work/display")"
unset XAUTHORITY

# The viewer plays the walk from frame 0, one frame a tick.
last=${frames[-1]}
timeout 120 "$build/app/vokviewer" --headless --dir "$source/assets" --ticks "$last" --capture "$work/viewer" >/dev/null
read -r -a camera <<<"$("$here/f3d_camera" "$width" "$height")"
status=0
for frame in "${frames[@]}"; do
  name=$(printf 'frame-%05d' "$frame")
  "$build/tools/vok2gltf/vok2gltf" --pose "$walk:$frame" "$source/assets/VokSmpl.vok" "$work/$name.glb"
  timeout 120 f3d --dry-run --quiet "$work/$name.glb" --output "$work/$name-f3d.png" --resolution "$width,$height" \
    --bg-color 0,0,0 "${camera[@]}"
  if ! "$here/silhouette_compare" "$work/viewer/$name.png" "$work/$name-f3d.png" 0.97 "$out/$name-difference.png"; then
    cp "$work/viewer/$name.png" "$out/$name-viewer.png"
    cp "$work/$name-f3d.png" "$out/$name-f3d.png"
    echo "render_test: walk frame $frame differs; pictures in $out"
    status=1
  fi
done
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
