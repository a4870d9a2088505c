#!/usr/bin/env bash
# The window's memory: proportional set size (PSS, shared pages divided among their users) of the
# window's whole process tree (the core with GTK and the web view's own processes) under Xvfb, on
# the first screen and after every destination of the rail has been shown, beside the loopback
# host's PSS measured in the same run (the same core without a window).
# The installation is set to work offline first, so the first screen is the frame (the schedule);
# the destinations are reached through the menu's accelerators, as a roaster's keyboard does.
# Usage: bench/window_memory.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
binary=$build/src/quillmor
runs=${QUILLMOR_BENCH_RUNS:-3}
settle=${QUILLMOR_BENCH_SETTLE_S:-3}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
minimum() { sort -n | head -1; }
# PSS in kB of a process and all its descendants.
tree_pss_kb() {
  local pids=($1) total=0 i=0
  while ((i < ${#pids[@]})); do
    pids+=($(pgrep -P "${pids[$i]}" || true))
    i=$((i + 1))
  done
  for pid in "${pids[@]}"; do
    total=$((total + $(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
wait_for_line() {  # file pattern timeout_s
  local deadline=$(( $(date +%s) + $3 ))
  until grep -q "$2" "$1" 2>/dev/null; do
    (( $(date +%s) < deadline )) || return 1
    sleep 0.05
  done
}

work=$(mktemp -d)
xvfb_pid=
trap '[[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 0.5

first=() visited=() headless=()
for ((i = 0; i < runs; i++)); do
  home=$work/home-$i
  mkdir -p "$home"
  export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1

  # The loopback host: the reference, and it creates the database the offline choice goes into.
  log=$home/headless.log
  "$binary" --headless >"$log" 2>&1 &
  pid=$!
  wait_for_line "$log" "listening on" 20
  sleep "$settle"
  headless+=($(tree_pss_kb "$pid"))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  db=$(find "$home" -name didadir.sqlite | head -1)
  python3 - "$db" <<'PY'
import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES ('connection.mode', 'offline')")
PY

  log=$home/window.log
  DISPLAY=$display WEBKIT_DISABLE_DMABUF_RENDERER=1 "$binary" >"$log" 2>&1 &
  pid=$!
  wait_for_line "$log" "page reached the core" 60
  window=""
  for _ in $(seq 1 100); do
    window=$(DISPLAY=$display xdotool search --name "^Ruzazoz$" 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "no window titled Ruzazoz" >&2; cat "$log" >&2; exit 1; }
  sleep "$settle"
  first+=($(tree_pss_kb "$pid"))
  # Live, schedule, roasts, inventory, green beans, coffee profiles, cuppings, buy green.
  for key in 0 1 2 3 4 5 6 7; do
    DISPLAY=$display xdotool windowactivate --sync "$window" key --clearmodifiers "ctrl+$key" 2>/dev/null ||
      DISPLAY=$display xdotool key --window "$window" "ctrl+$key"
    sleep "$settle"
  done
  visited+=($(tree_pss_kb "$pid"))
  kill "$pid"; wait "$pid" 2>/dev/null || true
done

f=$(printf '%s\n' "${first[@]}" | median)
v=$(printf '%s\n' "${visited[@]}" | median)
h=$(printf '%s\n' "${headless[@]}" | median)
fmin=$(printf '%s\n' "${first[@]}" | minimum)
vmin=$(printf '%s\n' "${visited[@]}" | minimum)
echo "window PSS, first screen: median $((f / 1024)) MB, min $((fmin / 1024)) MB (runs: ${first[*]} kB)"
echo "window PSS, after every destination: median $((v / 1024)) MB, min $((vmin / 1024)) MB (runs: ${visited[*]} kB)"
echo "loopback host PSS: median $((h / 1024)) MB"
awk -v a="$f" -v b="$h" 'BEGIN { printf "ratio window first screen/loopback host PSS: %.2f\n", a/b }'
awk -v a="$v" -v b="$h" 'BEGIN { printf "ratio window after every destination/loopback host PSS: %.2f\n", a/b }'
