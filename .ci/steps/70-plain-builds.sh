#!/usr/bin/env bash
# A user's build without the project's presets: clang, Release, warnings
# shown but not errors (VOK_WERROR is off outside the presets). Only the
# build; the tests ran on the presets' builds.
set -euo pipefail
command -v clang++ >/dev/null || { echo "70-plain-builds: clang++ is missing (tools/deps/fuzz.txt)"; exit 1; }
build=build/plain-clang-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
mkdir -p "$build"
if ! cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1; then
  tail -n 60 "$build/build.log"
  echo "70-plain-builds: the clang Release build failed"
  exit 1
fi
warnings=$(grep -c "warning:" "$build/build.log" || true)
grep "warning:" "$build/build.log" | sort -u | head -n 20 || true
echo "70-plain-builds: clang Release build done, $warnings warnings"
