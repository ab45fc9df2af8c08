#!/usr/bin/env bash
# ThreadSanitizer: the stand-ins that run work on threads of their own (the
# device's band workers, the .x loader's block inflation), built with TSan and
# their tests run.
set -euo pipefail
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target d3d8_tests d3d8_alloc_tests \
  d3dx8_xfile_test d3dx8_inflate_test d3dx8_mesh_test d3dx8_texture_test xinfo >/dev/null
for dir in d3d8 d3dx8; do
  ctest --test-dir "build/tsan/tests/$dir" --output-on-failure -j "$(nproc)"
done
