#!/usr/bin/env bash
# D3DX stand-in: builds the libFuzzer targets (.x loader per encoding, each
# image decoder) and runs each from its seed corpus for a bounded time, then
# runs xinfo over the sample character's .x files (every one must load).
set -euo pipefail
seconds="${D3DX8_FUZZ_SECONDS:-12}"
targets="fuzz_xfile_text fuzz_xfile_binary fuzz_xfile_compressed fuzz_image_bmp fuzz_image_dds fuzz_image_png fuzz_image_jpeg"
cmake --preset fuzz >/dev/null
# shellcheck disable=SC2086
cmake --build --preset fuzz -j "$(nproc)" --target $targets >/dev/null
declare -A corpus=([fuzz_xfile_text]=xtext [fuzz_xfile_binary]=xbinary [fuzz_xfile_compressed]=xcompressed
                   [fuzz_image_bmp]=bmp [fuzz_image_dds]=dds [fuzz_image_png]=png [fuzz_image_jpeg]=jpeg)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for t in $targets; do
  mkdir -p "$work/$t"
  echo "== fuzzing $t for ${seconds}s"
  # New inputs go to the scratch folder, crash reproducers too; the committed
  # seeds stay as they are.
  status=0
  "build/fuzz/fuzz/d3dx8/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/$t" "fuzz/d3dx8/corpus/${corpus[$t]}" >"$work/$t.log" 2>&1 || status=$?
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "$work/$t.log" || true
  if [ "$status" -ne 0 ]; then
    grep -E "ERROR|runtime error|SUMMARY|#[0-9]+ " "$work/$t.log" | head -30
    echo "$t failed"
    exit 1
  fi
done
if [ -d assets ]; then
  find assets -iname '*.x' | sort | while read -r f; do
    printf "%s:" "$f"
    build/default/tools/xinfo/xinfo "$f" | grep -E "encoding|vertices|faces|materials" | tr -s ' ' | tr '\n' ' '
    echo
  done
fi
echo "d3dx8 fuzzing: ok"
