#!/usr/bin/env bash
# The character library: the sample checks clean with vokcheck, and the
# loader's fuzz target runs for 30 seconds on the seed corpus and the sample.
set -euo pipefail
(cd assets && ../build/default/tools/vokcheck/vokcheck --strict VokSmpl.vok >/dev/null)
echo "vokcheck assets/VokSmpl.vok: ok"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target dazive_load_fuzzer -j "$(nproc)"
corpus="$(mktemp -d)"
log="$(mktemp)"
trap 'rm -rf "$corpus" "$log"' EXIT
cp fuzz/dazive/corpus/* "$corpus"/
cp assets/VokSmpl.vok "$corpus"/
if ! build/fuzz/fuzz/dazive/dazive_load_fuzzer -max_total_time=30 -max_len=8192 -timeout=10 \
    -dict=fuzz/dazive/vok.dict -print_final_stats=1 "$corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "dazive_load_fuzzer: FAILED"
  exit 1
fi
tail -n 4 "$log"
echo "dazive_load_fuzzer: clean for 30 s"
