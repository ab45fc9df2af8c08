#!/usr/bin/env bash
# The Windows build: vokviewer.exe, DAZIVE.dll and the capture proxy d3d8.dll
# cross-compiled with mingw-w64 (windows preset), so that they cannot rot.
# Running them needs Wine, which stays with
# tools/conformance/make-viewer-references.sh. Checks what the loader will
# see: the viewer imports DAZIVE.dll and the system's d3d8.dll, the library
# exports its functions undecorated, and the proxy exports Direct3DCreate8
# without importing a d3d8.dll itself.
set -euo pipefail
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" >/dev/null
out=build/windows
objdump=i686-w64-mingw32-objdump
imports() { "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p'; }
exports() { "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\t\[ *[0-9]*\] //p'; }
fail() { echo "windows build: $*" >&2; exit 1; }

viewer_imports=$(imports "$out/app/vokviewer.exe")
for dll in DAZIVE.dll d3d8.dll; do
  grep -qx "$dll" <<<"$viewer_imports" || fail "vokviewer.exe does not import $dll"
done
"$objdump" -f "$out/app/vokviewer.exe" | grep -q 'pei-i386' || fail "vokviewer.exe is not 32-bit"
grep -qi 'zlib1\|libstdc++\|libgcc\|libwinpthread' <<<"$viewer_imports" && fail "vokviewer.exe needs a runtime DLL"

library_exports=$(exports "$out/dazive/DAZIVE.dll")
for f in Vok_Func_ObjectInit Vok_Func_Load Vok_Func_Delete Vok_Func_GetLastError Vok_Func_GetProblemCount \
         Vok_Func_GetProblem Vok_Func_GetProblemCode; do
  grep -qx "$f" <<<"$library_exports" || fail "DAZIVE.dll does not export $f"
done

proxy="$out/tools/conformance/viewer/d3d8.dll"
grep -qx Direct3DCreate8 <<<"$(exports "$proxy")" || fail "the proxy does not export Direct3DCreate8"
imports "$proxy" | grep -qix d3d8.dll && fail "the proxy imports d3d8.dll (it must load the system's itself)"
echo "windows build: ok ($(wc -c <"$out/app/vokviewer.exe") bytes vokviewer.exe, $(wc -w <<<"$library_exports") DAZIVE.dll exports)"
