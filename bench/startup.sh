#!/usr/bin/env bash
# Time from launch to the main window being mapped, and peak memory (VmHWM), of a program under
# Xvfb; median of N runs. Usage: bench/startup.sh <runs> <window-name-regex> <program> [args...]
set -euo pipefail
runs=$1; name=$2; shift 2
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.05; done
times=(); mems=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 & pid=$!
  until xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; do sleep 0.002; done
  end=$(date +%s%N)
  sleep 0.3
  mems+=("$(awk '/VmHWM/ {print $2}' /proc/$pid/status)")
  kill $pid; wait $pid 2>/dev/null || true
  times+=($(( (end - start) / 1000000 )))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "$(median "${times[@]}") ms $(median "${mems[@]}") kB"
