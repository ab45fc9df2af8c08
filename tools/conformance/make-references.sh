#!/usr/bin/env bash
# Makes the reference images and the reference message log: builds the
# scenes and the probe with mingw-w64, runs each under Wine in a virtual X
# display with a fresh prefix, and stores the results with the versions of
# the tools that made them under tests/conformance/reference/.
#
#   tools/conformance/make-references.sh [--install] [SCENE...]
#
# --install first installs the packages of reference-packages.txt (the i386
# architecture is added for the 32-bit Wine). Wine is a reference only: the
# project's tests compare with the committed files and need none of this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
refdir="$root/tests/conformance/reference"

if [ "${1:-}" = "--install" ]; then
  shift
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  mapfile -t pkgs < <(sed 's/#.*//' "$here/reference-packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${pkgs[@]}" >/dev/null
fi

for tool in i686-w64-mingw32-g++ wine xvfb-run xwd python3; do
  command -v "$tool" >/dev/null || { echo "make-references: $tool missing (run with --install)" >&2; exit 1; }
done

# Inside the virtual display: run everything in one X server and one prefix.
if [ "${VOK_REF_INNER:-}" != 1 ]; then
  work=$(mktemp -d /tmp/vok-conformance.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  "$here/build-mingw.sh" "$work/bin"
  export VOK_REF_INNER=1 VOK_REF_WORK="$work"
  timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
  exit $?
fi

work=$VOK_REF_WORK
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$refdir" "$work/out"
timeout 120 wineboot -i >/dev/null 2>&1 || true
cd "$work/out"

if [ $# -gt 0 ]; then
  scenes=("$@")
else
  mapfile -t scenes < <(timeout 60 wine "$work/bin/scenes.exe" --list | tr -d '\r')
fi
[ ${#scenes[@]} -gt 0 ] || { echo "make-references: the scene list is empty" >&2; exit 1; }

devices=()
for scene in "${scenes[@]}"; do
  rm -f "$scene.png" "$scene.stdout"
  timeout 60 wine "$work/bin/scenes.exe" "$scene" "$scene.png" >"$scene.stdout" 2>"$scene.stderr" &
  pid=$!
  # A scene that presents to the window announces its client area and waits
  # while the screen is dumped.
  for _ in $(seq 1 600); do
    if grep -q '^capture ' "$scene.stdout" 2>/dev/null; then
      read -r _ x y w h < <(grep '^capture ' "$scene.stdout" | tr -d '\r')
      sleep 0.5
      xwd -root -silent >"$scene.xwd"
      python3 "$here/pngtool.py" xwd-crop "$scene.xwd" "$x" "$y" "$w" "$h" "$scene.png"
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! wait "$pid"; then
    echo "make-references: $scene failed: $(tr -d '\r' <"$scene.stderr")" >&2
    exit 1
  fi
  [ -s "$scene.png" ] || { echo "make-references: $scene wrote no image" >&2; exit 1; }
  python3 "$here/pngtool.py" recompress "$scene.png" "$refdir/$scene.png"
  line=$(grep ' device=' "$scene.stdout" | tr -d '\r' || true)
  devices+=("$line")
  echo "reference: $line"
done

if [ $# -eq 0 ]; then
  timeout 60 wine "$work/bin/msgprobe.exe" msgprobe.log
  tr -d '\r' <msgprobe.log >"$refdir/msgprobe.log"
  echo "reference: msgprobe.log ($(wc -l <"$refdir/msgprobe.log") lines)"
fi

pkgver() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo unknown; }
{
  echo "# Made by tools/conformance/make-references.sh; do not edit."
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "wine: $(wine --version | tr -d '\r') (package wine32:i386 $(pkgver wine32:i386))"
  echo "mesa: libgl1-mesa-dri:i386 $(pkgver libgl1-mesa-dri:i386), renderer llvmpipe"
  echo "compiler: $(i686-w64-mingw32-g++ --version | head -1)"
  echo "mingw-w64 headers: mingw-w64-i686-dev $(pkgver mingw-w64-i686-dev)"
  echo "xvfb: $(pkgver xvfb)"
  echo "os: $(. /etc/os-release && echo "$PRETTY_NAME") $(uname -m)"
  echo "scenes:"
  for line in "${devices[@]}"; do echo "  $line"; done
} >"$work/VERSIONS"
if [ $# -eq 0 ]; then
  cp "$work/VERSIONS" "$refdir/VERSIONS"
else
  echo "make-references: partial run, VERSIONS left as it was"
fi
