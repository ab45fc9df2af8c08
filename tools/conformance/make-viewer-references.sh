#!/usr/bin/env bash
# Makes the viewer's reference frames: builds the Windows viewer and the
# capture proxy (d3d8.dll) with the windows preset, runs the viewer on the
# sample under Wine in a virtual X display with a fresh prefix, sends F2 and
# then F3 with xdotool, closes it with Esc, and stores the chosen frames with
# the versions that made them under tests/conformance/viewer-reference/.
#
#   tools/conformance/make-viewer-references.sh [--install]
#
# VOK_VIEWER_ASSETS=DIR runs another character folder and
# VOK_VIEWER_REFDIR=DIR writes elsewhere (for experiments).
#
# --install first installs the packages of reference-packages.txt, as
# make-references.sh does. The tests compare with the committed files and
# need none of this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# For experiments: another character folder, another output folder.
refdir="${VOK_VIEWER_REFDIR:-$root/tests/conformance/viewer-reference}"
assets="${VOK_VIEWER_ASSETS:-$root/assets}"
walk=(1 5 10 20 30)  # walk frames kept as references, besides the first
f2_after=40          # presents before F2 is sent
f3_after=15          # presents between F2 and F3
end_after=30         # presents after F3 before Esc

if [ "${1:-}" = "--install" ]; then
  shift
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  mapfile -t pkgs < <(sed 's/#.*//' "$here/reference-packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${pkgs[@]}" >/dev/null
fi

for tool in i686-w64-mingw32-g++-posix cmake wine winepath xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "make-viewer-references: $tool missing (run with --install)" >&2; exit 1; }
done

if [ "${VOK_REF_INNER:-}" != 1 ]; then
  (cd "$root" && cmake --preset windows >/dev/null && cmake --build --preset windows -j 6 >/dev/null)
  # One run in a fresh prefix and X display per character folder.
  run_once() {  # ASSETS REFDIR [OVERLAY]
    local work
    work=$(mktemp -d /tmp/vok-viewer-reference.XXXXXX)
    mkdir -p "$work/run" "$work/frames"
    cp -r "$1"/. "$work/run/"
    [ -z "${3:-}" ] || cp "$3" "$work/run/parts/shirt.jpg"
    cp "$root/build/windows/app/vokviewer.exe" "$root/build/windows/dazive/DAZIVE.dll" \
       "$root/build/windows/tools/conformance/viewer/d3d8.dll" "$work/run/"
    local status=0
    local character="${1#"$root"/}"
    [ -z "${3:-}" ] || character="$character with parts/shirt.jpg replaced by ${3#"$root"/}"
    VOK_REF_INNER=1 VOK_REF_WORK="$work" VOK_REF_OUT="$2" VOK_REF_CHARACTER="$character" \
      timeout 600 xvfb-run -a -s "-screen 0 1024x768x24" "$0" || status=$?
    rm -rf "$work"
    return $status
  }
  if [ -n "${VOK_VIEWER_ASSETS:-}${VOK_VIEWER_REFDIR:-}" ]; then
    run_once "$assets" "$refdir"
  else
    run_once "$assets" "$refdir"
    # The same run with the torso texture already decoded (the Linux build's
    # decode as PNG, which both builds read alike), so that the comparison
    # sees the devices without the two JPEG decoders' difference.
    run_once "$assets" "$root/tests/conformance/viewer-reference-same-texels" \
      "$root/tests/conformance/viewer-fixtures/shirt-decoded.png"
  fi
  exit 0
fi

work=$VOK_REF_WORK
# d3d8=n,b: the proxy beside the program first; it loads the system's itself.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;d3d8=n,b"
timeout 120 wineboot -i >/dev/null 2>&1 || true
# Wine's menu bar is 19 pixels where the platform's (and our stand-in's) is
# 20 at 96 dpi; the viewer's client area is 480 plus a menu bar, so set it
# (the value is in twips, 15 a pixel, and Wine adds one pixel).
timeout 60 wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v MenuHeight /t REG_SZ /d -285 /f >/dev/null 2>&1
timeout 60 wineserver -w || true
VOK_CAPTURE_DIR=$(winepath -w "$work/frames")
export VOK_CAPTURE_DIR

presents() { find "$work/frames" -name 'frame-*.png' | wc -l; }
wait_presents() {  # until at least $1 frames exist; fails after 120 s
  for _ in $(seq 1 1200); do
    [ "$(presents)" -ge "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "make-viewer-references: the viewer ended early" >&2; return 1; }
    sleep 0.1
  done
  echo "make-viewer-references: only $(presents) frames after 120 s" >&2
  return 1
}

cd "$work/run"
timeout 300 wine vokviewer.exe >"$work/viewer.log" 2>&1 &
pid=$!
wait_presents "$f2_after"
# The window's title is CP932 text; Wine gives X its Unicode form.
window=$(xdotool search --sync --limit 1 --name 'Ver1\.01')
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers F2
n=$(presents)
wait_presents $((n + f3_after))
xdotool key --clearmodifiers F3
n=$(presents)
wait_presents $((n + end_after))
xdotool key --clearmodifiers Escape
wait "$pid" || { echo "make-viewer-references: the viewer failed: $(tr -d '\r' <"$work/viewer.log")" >&2; exit 1; }
timeout 60 wineserver -w || true

refdir=$VOK_REF_OUT
rm -rf "$refdir"
mkdir -p "$refdir"
python3 "$here/viewer/pick_frames.py" "$work/frames" "$refdir" "${walk[@]}" >"$work/MANIFEST"

pkgver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown; }
{
  echo "# Made by tools/conformance/make-viewer-references.sh; do not edit."
  cat "$work/MANIFEST"
} >"$refdir/MANIFEST"
{
  echo "# Made by tools/conformance/make-viewer-references.sh; do not edit."
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "character: ${VOK_REF_CHARACTER:-}"
  echo "wine: $(wine --version | tr -d '\r') (package wine32:i386 $(pkgver wine32:i386))"
  echo "mesa: libgl1-mesa-dri:i386 $(pkgver libgl1-mesa-dri:i386), renderer llvmpipe"
  echo "compiler: $(i686-w64-mingw32-g++-posix --version | head -1)"
  echo "mingw-w64 headers: mingw-w64-i686-dev $(pkgver mingw-w64-i686-dev)"
  echo "zlib: libz-mingw-w64-dev $(pkgver libz-mingw-w64-dev)"
  echo "xvfb: $(pkgver xvfb)"
  echo "xdotool: $(pkgver xdotool)"
  echo "os: $(. /etc/os-release && echo "$PRETTY_NAME") $(uname -m)"
} >"$refdir/VERSIONS"
cat "$refdir/MANIFEST"
