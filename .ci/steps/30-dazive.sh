#!/usr/bin/env bash
# The character library: the sample and the example check with vokcheck, and the
# loader's fuzz targets run on the seed corpus and the sample: the parser in
# memory for 30 seconds, the exported load from files for 20.
set -euo pipefail
# The sample's limbs are reported as wound inside out (see the vokcheck
# test), so it is checked to load; the authoring example to show cleanly.
(cd assets && ../build/default/tools/vokcheck/vokcheck VokSmpl.vok >/dev/null)
echo "vokcheck assets/VokSmpl.vok: ok"
(cd assets/examples/robot && ../../../build/default/tools/vokcheck/vokcheck --strict VokSmpl.vok >/dev/null)
echo "vokcheck assets/examples/robot/VokSmpl.vok: ok"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target dazive_parse_fuzzer dazive_load_fuzzer -j "$(nproc)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fuzz() {
  local target=$1 seconds=$2
  local corpus="$work/$target" log="$work/$target.log"
  mkdir -p "$corpus"
  cp fuzz/dazive/corpus/* assets/VokSmpl.vok "$corpus"/
  if ! "build/fuzz/fuzz/dazive/$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -dict=fuzz/dazive/vok.dict -artifact_prefix=build/fuzz/dazive- "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target: FAILED (the input is kept as build/fuzz/dazive-*)"
    exit 1
  fi
  echo "$target: clean for $seconds s ($(grep -o 'Done [0-9]* runs' "$log"))"
}
fuzz dazive_parse_fuzzer 30
fuzz dazive_load_fuzzer 20
