#!/usr/bin/env bash
# The viewer's CPU use in a real window: plays the sample under a virtual X
# display (Xvfb) for a while at 640x500 and at 1920x1080, with the device's
# default thread count and with one thread, pinned to one core, to two, and
# on the whole machine, and prints the share of one core the viewer's process used (user + system
# time of all its threads, from /proc/PID/stat). Each case also runs headless
# on real time in the same pass, the same frames without a window, so that
# what the window itself costs shows apart from the device. Builds nothing.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: bench/window/cpu-use.sh [options] [BUILD_DIR]

Plays the sample character in a real window under Xvfb and prints the share
of one core the viewer used (user + system time from /proc/PID/stat over the
measured wall time), and the same run headless on real time (--headless
--realtime) as the baseline. BUILD_DIR defaults to build/default.

Options:
  --seconds N     measured time per run (default 10)
  --warmup N      seconds to let each run settle before measuring (default 1)
  --runs N        runs per case; the median is printed (default 1)
  --one CPUS      the CPU list for "one core" (default 4)
  --two CPUS      the CPU list for "two cores" (default 4,5)
  --no-all        leave out the runs on the whole machine (not pinned)
  --present P     sets VOK_SDL_PRESENT=P (surface or texture) for every run
  --help          this text
EOF
}

seconds=10 warmup=1 runs=1 one=4 two=4,5 present="" build="" all=1
while [ $# -gt 0 ]; do
  case "$1" in
    --help) usage; exit 0 ;;
    --no-all) all=0; shift ;;
    --seconds|--warmup|--runs|--one|--two|--present)
      [ $# -ge 2 ] || { echo "cpu-use.sh: $1 needs a value" >&2; exit 2; }
      case "$1" in
        --seconds) seconds=$2 ;; --warmup) warmup=$2 ;; --runs) runs=$2 ;;
        --one) one=$2 ;; --two) two=$2 ;; --present) present=$2 ;;
      esac
      shift 2 ;;
    --*) echo "cpu-use.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *)
      [ -z "$build" ] || { echo "cpu-use.sh: one build folder only (see --help)" >&2; exit 2; }
      build=$1; shift ;;
  esac
done
for n in "$seconds" "$warmup" "$runs"; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "cpu-use.sh: not a whole number: $n" >&2; exit 2; }
done
case "$present" in ""|surface|texture) ;; *) echo "cpu-use.sh: --present takes surface or texture" >&2; exit 2 ;; esac
[ "$runs" -ge 1 ] && [ "$seconds" -ge 1 ] || { echo "cpu-use.sh: --runs and --seconds must be at least 1" >&2; exit 2; }

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${build:-$root/build/default}
viewer=$build/app/vokviewer
[ -x "$viewer" ] || { echo "cpu-use.sh: no viewer at $viewer (build first)" >&2; exit 1; }
for tool in Xvfb taskset; do
  command -v "$tool" >/dev/null || { echo "cpu-use.sh: $tool is missing (tools/deps/window.txt)" >&2; exit 1; }
done
hz=$(getconf CLK_TCK)

work=$(mktemp -d)
# The screen must hold a 1920x1080 client area.
Xvfb -displayfd 3 -screen 0 2560x1440x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
viewer_pid=""
cleanup() {
  [ -z "$viewer_pid" ] || kill "$viewer_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "cpu-use.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")" SDL_VIDEODRIVER=x11
unset XAUTHORITY

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# One run: CPUS THREADS SIZE DISPLAY; prints the per cent of one core.
measure() {
  local cpus=$1 threads=$2 size=$3 display=$4 input="" t0 t1 c0 c1
  local -a mode=(--window)
  [ "$display" = window ] || mode=(--headless --realtime --ticks 0)
  [ "$size" = 640x500 ] || input="1:size=$size"
  local -a env_vars=()
  [ "$threads" = default ] || env_vars+=("VOK_D3D8_THREADS=$threads")
  [ -z "$present" ] || env_vars+=("VOK_SDL_PRESENT=$present")
  local -a pin=(taskset -c "$cpus")
  [ "$cpus" != all ] || pin=()
  env ${env_vars[@]+"${env_vars[@]}"} ${pin[@]+"${pin[@]}"} "$viewer" "${mode[@]}" --dir "$root/assets" \
    ${input:+--input "$input"} >"$work/out" 2>"$work/err" &
  viewer_pid=$!
  sleep "$warmup"
  kill -0 "$viewer_pid" 2>/dev/null || { echo "cpu-use.sh: the viewer ended early" >&2; cat "$work/err" >&2; exit 1; }
  c0=$(cpu_ticks "$viewer_pid"); t0=$(date +%s%N)
  sleep "$seconds"
  c1=$(cpu_ticks "$viewer_pid"); t1=$(date +%s%N)
  kill "$viewer_pid"; wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=""
  awk -v c="$((c1 - c0))" -v hz="$hz" -v ns="$((t1 - t0))" 'BEGIN { printf "%.1f", 100 * (c / hz) / (ns / 1e9) }'
}

median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "viewer CPU use, % of one core over ${seconds} s (median of $runs)${present:+, VOK_SDL_PRESENT=$present}"
echo "headless: the same run with no window (--headless --realtime), in the same pass"
printf '%-10s %-9s %-17s %8s %9s %8s\n' size cores VOK_D3D8_THREADS window headless window-headless
for size in 640x500 1920x1080; do
  cases="one two"; [ "$all" -eq 0 ] || cases="$cases all"
  for cores in $cases; do
    case "$cores" in one) cpus=$one ;; two) cpus=$two ;; *) cpus=all ;; esac
    for threads in default 1; do
      windowed="" headless=""
      for _ in $(seq "$runs"); do
        windowed="$windowed $(measure "$cpus" "$threads" "$size" window)"
        headless="$headless $(measure "$cpus" "$threads" "$size" headless)"
      done
      w=$(echo $windowed | median) h=$(echo $headless | median)
      label="$cores($cpus)"; [ "$cpus" != all ] || label="all($(nproc))"
      printf '%-10s %-9s %-17s %8s %9s %8s\n' "$size" "$label" "$threads" "$w" "$h" \
        "$(awk -v w="$w" -v h="$h" 'BEGIN { printf "%.1f", w - h }')"
    done
  done
done
