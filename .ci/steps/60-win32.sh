#!/usr/bin/env bash
# The real window (SDL2 on X11) under a virtual display: keys with
# auto-repeat, the mouse button and its capture, a modal message box that
# holds the timers, a frame resize and the close button reach an ordinary
# Win32 program, and what the device presents shows in the client area pixel
# for pixel through either present path. Every program runs under a 60 s timeout.
set -euo pipefail
build=build/default
demo=$build/tools/win32demo/win32demo
pattern=$build/tests/win32/win32pattern
xprobe=$build/tests/win32/xprobe
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "60-win32: $tool is missing (tools/deps/win32.txt)"; exit 1; }
done

work=$(mktemp -d)
# Display :99 unless another run holds it; then the server picks a free one.
if [ -e /tmp/.X99-lock ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
else
  echo 99 >"$work/display"
  Xvfb :99 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
fi
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")" SDL_VIDEODRIVER=x11
unset XAUTHORITY
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getmouselocation >/dev/null 2>&1 || { echo "60-win32: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

fail() {
  echo "60-win32: $1"
  echo "--- program output"; cat "$work/out" || true
  echo "--- program errors"; cat "$work/err" || true
  exit 1
}
# Lines must appear in this order.
expect_in_order() {
  local at=0 line n
  for line in "$@"; do
    n=$(grep -n -F -- "$line" "$work/out" | cut -d: -f1 | awk -v at="$at" '$1 > at { print; exit }')
    [ -n "$n" ] || fail "missing or out of order: $line"
    at=$n
  done
}

# 1. Keys, auto-repeat, resize and close, as the demo saw them.
timeout 60 "$demo" --window --ticks 0 >"$work/out" 2>"$work/err" &
pid=$!
wid=$(timeout 10 xdotool search --sync --name '^Win32' | head -1)
[ -n "$wid" ] || fail "the demo's window did not appear"
xdotool windowfocus "$wid"
sleep 0.3
xdotool key F2 Home
# F1 shows a message box; it stays up for a second, during which no timer
# callback may run; Return closes it.
before=$(xdotool search --class '.*' | sort)
xdotool key F1
box=""
for _ in $(seq 100); do
  box=$(xdotool search --class '.*' | sort | comm -13 <(echo "$before") - | head -1 || true)
  [ -n "$box" ] && break
  sleep 0.05
done
[ -n "$box" ] || fail "the message box did not appear"
sleep 1
xdotool windowfocus "$box"
xdotool key Return
sleep 0.2
xdotool windowfocus "$wid"
sleep 0.2
# The left button captures the mouse: the moves outside the window still
# come, and so does the release.
xdotool mousemove --window "$wid" 10 10 mousedown 1
sleep 0.1
xdotool mousemove --window "$wid" 500 400
sleep 0.1
xdotool mouseup 1
sleep 0.1
xdotool keydown Right
sleep 1
xdotool keyup Right
xdotool windowsize "$wid" 400 300
sleep 0.8   # longer than the quiet time that ends a drag run
"$xprobe" close "$wid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the demo exited with $rc"
expect_in_order "WM_SIZE 0 320x240" "WM_KEYDOWN 113" "WM_KEYUP 113" "WM_KEYDOWN 36" \
  "WM_LBUTTONDOWN 10,10" "WM_MOUSEMOVE 500,400 captured" "WM_LBUTTONUP 500,400" "WM_KEYDOWN 39" \
  "WM_KEYDOWN 39 repeat" "WM_KEYUP 39" "WM_ENTERSIZEMOVE" "WM_SIZE 0 400x300" "WM_EXITSIZEMOVE" "WM_CLOSE" \
  "WM_DESTROY" "WM_NCDESTROY" "exit 0"
grep -q "^tick " "$work/out" || fail "no timer tick ran on real time"
expect_in_order "WM_KEYDOWN 112" "message box -> 1"
if sed -n '/^WM_KEYDOWN 112/,/^message box -> /p' "$work/out" | grep -q -E '^(tick|WM_TIMER) '; then
  fail "a timer ran while the message box was shown"
fi
echo "real window: keys, auto-repeat, mouse capture, message box, resize and close: ok"

# 2. Presented pixels in the client area, before and after a resize, by
#    each present path: chosen by the display (the window surface here, with
#    no GPU), and each one forced. Only the texture path loads OpenGL.
check_pixels() {  # WIDTH HEIGHT
  local w=$1 h=$2 probe x y want got
  for _ in $(seq 100); do grep -q "presented ${w}x${h}" "$work/out" && break; sleep 0.05; done
  sleep 0.1
  for probe in "1 1 000000" "0 0 ff0000" "$((w - 1)) 0 00ff00" "0 $((h - 1)) 0000ff" "$((w - 1)) $((h - 1)) ffffff" \
      "$((w / 2 - 1)) $((h / 2 - 1)) ff0000" "$((w / 2)) $((h / 2)) ffffff"; do
    read -r x y want <<<"$probe"
    got=$("$xprobe" pixel "$wid" "$x" "$y")
    [ "$got" = "$want" ] || fail "pixel ($x, $y) of ${w}x${h} is $got, not $want (present path: $present)"
  done
}
for present in display surface texture; do
  path_env=()
  [ "$present" = display ] || path_env=("VOK_SDL_PRESENT=$present")
  timeout 60 env ${path_env[@]+"${path_env[@]}"} "$pattern" --window >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(timeout 10 xdotool search --sync --name '^pattern$' | head -1)
  [ -n "$wid" ] || fail "the pattern's window did not appear (present path: $present)"
  check_pixels 64 48
  owner=$(xdotool getwindowpid "$wid")  # the program itself, not its timeout
  gl=$(grep -c -E '/(swrast_dri|libGLX_mesa|libGL)[^/]*\.so' "/proc/$owner/maps" || true)
  case "$present" in
    surface) [ "$gl" -eq 0 ] || fail "the surface path loaded OpenGL" ;;
    texture) [ "$gl" -gt 0 ] || fail "the texture path did not load OpenGL" ;;
  esac
  xdotool windowsize "$wid" 100 80
  check_pixels 100 80
  "$xprobe" close "$wid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "the pattern program exited with $rc (present path: $present)"
  [ ! -s "$work/err" ] || fail "the pattern program wrote errors (present path: $present)"
done
echo "real window: presented pixels, by the display's choice and through the surface and a texture: ok"

# 3. A script and a tick limit in a window: the SDL window follows the size
#    change, and the run ends by itself.
timeout 60 "$demo" --window --ticks 40 --input '5:size=300x200;8:key=F2' >"$work/out" 2>"$work/err" &
pid=$!
wid=$(timeout 10 xdotool search --sync --name '^Win32' | head -1)
[ -n "$wid" ] || fail "the demo's window did not appear"
for _ in $(seq 100); do grep -q "WM_KEYDOWN 113" "$work/out" && break; sleep 0.05; done
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the scripted demo exited with $rc"
[ "$geometry" = "300x200" ] || fail "the SDL window is $geometry after size=300x200"
expect_in_order "WM_SIZE 0 300x200" "WM_KEYDOWN 113" "WM_CLOSE" "exit 0"
if grep -q WM_ENTERSIZEMOVE "$work/out"; then fail "the echo of a scripted size was taken for a drag"; fi
echo "real window: script and tick limit: ok"

# 4. --watch in a window: a file saved in the --dir folder is one F3 (114)
#    for the program, pressed while it waits for real time.
mkdir -p "$work/watched"
timeout 60 "$demo" --window --ticks 0 --watch --dir "$work/watched" >"$work/out" 2>"$work/err" &
pid=$!
wid=$(timeout 10 xdotool search --sync --name '^Win32' | head -1)
[ -n "$wid" ] || fail "the demo's window did not appear"
echo saved >"$work/watched/file.txt"
for _ in $(seq 100); do grep -q "WM_KEYUP 114" "$work/out" && break; sleep 0.05; done
sleep 0.5
"$xprobe" close "$wid"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the watching demo exited with $rc"
expect_in_order "WM_KEYDOWN 114" "WM_KEYUP 114" "WM_CLOSE" "exit 0"
[ "$(grep -c 'WM_KEYDOWN 114' "$work/out")" -eq 1 ] || fail "one save pressed F3 more than once"
echo "real window: --watch: ok"
