#!/usr/bin/env bash
# Builds the scene driver and the message probe for the platform with
# mingw-w64 (32-bit: mingw-w64 ships no 64-bit import library for d3d8).
# Usage: build-mingw.sh OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build-mingw.sh OUTDIR}
mkdir -p "$out"
cxx=${MINGW_CXX:-i686-w64-mingw32-g++}
flags=(-std=c++20 -O2 -Wall -Wextra -static -static-libgcc -static-libstdc++)
"$cxx" "${flags[@]}" -o "$out/scenes.exe" \
  "$here"/scenes/scene_main.cpp "$here"/scenes/scene_host.cpp "$here"/scenes/scene_png.cpp \
  "$here"/scenes/scene_util.cpp "$here"/scenes/scene_registry.cpp "$here"/scenes/scenes_lighting.cpp \
  "$here"/scenes/scenes_raster.cpp "$here"/scenes/scenes_texture.cpp "$here"/scenes/scenes_device.cpp "$here"/scenes/scenes_buffers.cpp \
  "$here"/scenes/capture_gdi.cpp -ld3d8 -lgdi32 -luser32
if [ -d "$here/probe" ] && ls "$here"/probe/*.cpp >/dev/null 2>&1; then
  "$cxx" "${flags[@]}" -o "$out/msgprobe.exe" "$here"/probe/msgprobe.cpp "$here"/probe/probe_main.cpp \
    "$here"/probe/probe_dismiss_win.cpp -luser32
fi
