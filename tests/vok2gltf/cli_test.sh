#!/usr/bin/env bash
# cli_test.sh BUILD SOURCE: the program's conventions. --help and --version
# on stdout with exit 0; a usage error is one line and a hint on stderr with
# exit 2; a character or part that does not load, an unknown motion or an
# output that cannot be written exits 1 naming the file and the reason, and
# leaves no output (nor a temporary file) behind; an existing output survives
# a failed export; a missing texture is a warning.
set -uo pipefail
build=$1 source=$2
tool=$build/tools/vok2gltf/vok2gltf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "cli_test: $*"; failures=$((failures + 1)); }

# run EXPECTED_CODE ARGS...: runs the tool, keeping stdout and stderr.
run() {
  local want=$1
  shift
  "$tool" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "'$*' exited $got, not $want: $(cat "$work/err")"
}
leftovers() { ls "$work/outdir" 2>/dev/null; }

run 0 --help
grep -q '^usage: vok2gltf' "$work/out" || fail "--help does not print the usage on stdout"
[ -s "$work/err" ] && fail "--help writes to stderr"
run 0 -h
grep -q '^usage: vok2gltf' "$work/out" || fail "-h does not print the usage"
run 0 --version
grep -Eq '^vok2gltf [0-9]+\.[0-9]+' "$work/out" || fail "--version prints '$(cat "$work/out")'"

for args in "" "only-one.vok" "--bogus a.vok b.glb" "a.vok b.obj" "--pose walk a.vok b.glb" "--motion" \
    "--motion m --pose m:1 a.vok b.glb" "a.vok b.glb c.glb"; do
  # shellcheck disable=SC2086
  run 2 $args
  [ "$(wc -l <"$work/err")" -eq 2 ] || fail "'$args': the usage error is not one line and a hint: $(cat "$work/err")"
  grep -q -- "--help" "$work/err" || fail "'$args': no hint to --help"
  [ -s "$work/out" ] && fail "'$args': a usage error writes to stdout"
done

mkdir -p "$work/outdir" "$work/broken/parts"
cp "$source/assets/VokSmpl.vok" "$work/broken/"
# Every part but the torso, so that the character loads and a part does not.
for f in "$source"/assets/parts/*; do
  [ "$(basename "$f")" = torso.x ] || cp "$f" "$work/broken/parts/"
done
printf 'vok 1\nencoding utf-8\nthis is not a character\n' >"$work/bad.vok"

check_failure() {  # DESCRIPTION PATTERN ARGS...
  local what=$1 pattern=$2
  shift 2
  run 1 "$@"
  grep -Eq -- "$pattern" "$work/err" || fail "$what: the message does not say '$pattern': $(cat "$work/err")"
  [ -z "$(leftovers)" ] || fail "$what: left behind: $(leftovers)"
}
check_failure "a missing character" "nothing\.vok" "$work/nothing.vok" "$work/outdir/a.glb"
check_failure "a bad character" "bad\.vok:3" "$work/bad.vok" "$work/outdir/a.glb"
check_failure "a missing part" "torso\.x.*missing" "$work/broken/VokSmpl.vok" "$work/outdir/a.gltf"
check_failure "an unknown motion" "no motion named 'run'" --motion run "$source/assets/VokSmpl.vok" "$work/outdir/a.glb"
check_failure "a frame past the end" "48 frames" --pose "歩く:48" "$source/assets/VokSmpl.vok" "$work/outdir/a.glb"
# An output's missing folders are made; one that cannot be written is a
# usage-level failure (exit 2) before any work.
run 0 "$source/assets/VokSmpl.vok" "$work/made/deeper/a.glb"
[ -s "$work/made/deeper/a.glb" ] || fail "the output's missing folders were not made"
mkdir "$work/folder.glb"
run 2 "$source/assets/VokSmpl.vok" "$work/folder.glb"
grep -q "is a folder" "$work/err" || fail "an output that is a folder: $(cat "$work/err")"
echo file >"$work/plain"
run 2 "$source/assets/VokSmpl.vok" "$work/plain/a.glb"
grep -q "plain/a\.glb" "$work/err" || fail "an output under a file: $(cat "$work/err")"
[ -z "$(leftovers)" ] || fail "a refused output left behind: $(leftovers)"

# A failed export leaves an existing output as it was.
echo keep >"$work/outdir/keep.glb"
run 1 "$work/broken/VokSmpl.vok" "$work/outdir/keep.glb"
[ "$(cat "$work/outdir/keep.glb")" = keep ] || fail "a failed export changed the existing output"
[ "$(ls "$work/outdir")" = keep.glb ] || fail "a failed export left: $(leftovers)"

# A missing texture is drawn untextured, as the viewer draws it: the export
# goes on with a warning that names it.
mkdir -p "$work/notexture/parts"
cp "$source/assets/VokSmpl.vok" "$work/notexture/"
for f in "$source"/assets/parts/*; do
  [ "$(basename "$f")" = skin.png ] || cp "$f" "$work/notexture/parts/"
done
run 0 "$work/notexture/VokSmpl.vok" "$work/outdir/notexture.glb"
grep -q "warning: .*skin\.png" "$work/err" || fail "a missing texture is not named: $(cat "$work/err")"
[ -s "$work/outdir/notexture.glb" ] || fail "no export without the texture"
rm -f "$work/outdir/notexture.glb"

# A motion by name and by number, and the summary.
run 0 --json --motion "歩く" "$source/assets/VokSmpl.vok" "$work/outdir/walk.glb"
grep -q '"frames": 48' "$work/out" || fail "--json does not give the walk's 48 frames: $(cat "$work/out")"
[ "$(grep -c '"name"' "$work/out")" -eq 1 ] || fail "--motion exports more than one motion"
run 0 --motion 1 "$source/assets/VokSmpl.vok" "$work/outdir/walk1.glb"
cmp -s "$work/outdir/walk.glb" "$work/outdir/walk1.glb" || fail "motion 1 and the walk by name differ"

[ "$failures" -eq 0 ] && echo "cli_test: ok"
[ "$failures" -eq 0 ]
