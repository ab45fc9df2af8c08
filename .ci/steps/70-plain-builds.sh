#!/usr/bin/env bash
# A user's build without the project's presets: clang, Release, warnings
# shown but not errors (VOK_WERROR is off outside the presets). Only the
# build; the tests ran on the presets' builds.
set -euo pipefail
command -v clang++ >/dev/null || { echo "70-plain-builds: clang++ is missing (tools/deps/fuzz.txt)"; exit 1; }
build=build/plain-clang-release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" 2>&1 | tail -n 3
echo "70-plain-builds: clang Release build done"
