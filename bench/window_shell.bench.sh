#!/usr/bin/env bash
# The window shell's figures, each beside a reference measured in the same run:
#   - executable size, and the stored (Brotli) size of the embedded web assets against their
#     unpacked size;
#   - time from process start to the page's first command in the window under Xvfb, against the
#     loopback host's start to its printed address (the same start-up without a window);
#   - resident memory of the window's process tree after the page loaded, against the loopback host.
# Usage: bench/window_shell.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$build/src/quillmor
runs=${QUILLMOR_BENCH_RUNS:-5}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now_ms() { date +%s%3N; }
# Resident memory of the window's process tree (the web view runs in helper processes).
source "$root/bench/lib/process_tree_memory.sh"
wait_for_line() {  # file pattern timeout_s
  local deadline=$(( $(date +%s) + $3 ))
  until grep -q "$2" "$1" 2>/dev/null; do
    (( $(date +%s) < deadline )) || return 1
    sleep 0.01
  done
}

exe_bytes=$(stat -c %s "$binary")
stored=$(stat -c %s "$build/generated/embedded_assets.bin")
unpacked=$(find "$root/web/dist" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
echo "executable: $exe_bytes bytes; embedded assets: $stored bytes stored of $unpacked unpacked"
awk -v s="$stored" -v u="$unpacked" -v e="$exe_bytes" 'BEGIN {
  printf "ratio stored/unpacked assets: %.3f\nratio stored assets/executable: %.3f\n", s/u, s/e }'

work=$(mktemp -d)
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 0.5

window_ms=() headless_ms=() window_rss=() headless_rss=()
for ((i = 0; i < runs; i++)); do
  home=$work/home-$i
  mkdir -p "$home"
  log=$home/window.log
  start=$(now_ms)
  HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1 DISPLAY=$display "$binary" >"$log" 2>&1 &
  pid=$!
  wait_for_line "$log" "page reached the core" 30
  window_ms+=($(( $(now_ms) - start )))
  sleep 1  # let the page settle before reading memory
  window_rss+=($(tree_memory_kb "$pid" Rss))
  kill "$pid"; wait "$pid" 2>/dev/null || true

  rm -rf "$home"; mkdir -p "$home"
  log=$home/headless.log
  start=$(now_ms)
  HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1 "$binary" --headless >"$log" 2>&1 &
  pid=$!
  wait_for_line "$log" "listening on" 10
  headless_ms+=($(( $(now_ms) - start )))
  sleep 1
  headless_rss+=($(tree_memory_kb "$pid" Rss))
  kill "$pid"; wait "$pid" 2>/dev/null || true
done

w=$(printf '%s\n' "${window_ms[@]}" | median)
h=$(printf '%s\n' "${headless_ms[@]}" | median)
wr=$(printf '%s\n' "${window_rss[@]}" | median)
hr=$(printf '%s\n' "${headless_rss[@]}" | median)
echo "start to first page command (window, Xvfb): ${w} ms; loopback host start to address: ${h} ms"
awk -v a="$w" -v b="$h" 'BEGIN { printf "ratio window first command/loopback ready: %.2f\n", a/b }'
echo "resident memory after load (window incl. web processes): ${wr} kB; loopback host: ${hr} kB"
awk -v a="$wr" -v b="$hr" 'BEGIN { printf "ratio window/loopback resident memory: %.2f\n", a/b }'
