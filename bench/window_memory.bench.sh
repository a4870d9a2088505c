#!/usr/bin/env bash
# The window's memory: the resident pages of the window's whole process tree (the core with GTK
# and the web view's own processes) under Xvfb, on the first screen and after every destination of
# the rail has been shown, beside the loopback host's measured in the same run (the same core
# without a window). The headline figure is the tree's proportional set size (PSS) with each
# page shared among the tree's own processes only, that is its pages each counted once: what the
# window costs a machine it runs on alone. Plain PSS (pages also shared with whatever else runs,
# such as other web views or a browser under test, which makes it drop) and the resident size
# (RSS, shared pages counted in every process) are printed beside it. The first run breaks the
# headline figure down per process and per mapping (libraries, heap, anonymous memory holding the
# script heap, shared-memory buffers).
# The window runs as it does on a roaster's machine: no variable of ours steers how the web view
# draws (on this machine, with no GPU, it paints without OpenGL compositing).
# The reference beside it is the same window with nothing but an empty page in its web view
# (bench/window_reference.cpp: the same start, size and web view settings, without the core or
# the page), measured the same way in each run: what the toolkits cost before the program adds
# anything, and so the floor under the window's figures.
# The installation is set to work offline first, so the first screen is the frame (Live Roast);
# the other destinations are reached through the menu's accelerators, as a roaster's keyboard
# does, and each is waited for until the window shows something else than before the key.
# With QUILLMOR_BENCH_ENGINE_FLOOR=1 each run also measures the window with the script engine's
# compilers off and every collection of its heap a full one (two switches of the engine itself,
# set only here): its compiled code and its not yet collected garbage are then out of the figure,
# so what is left is what the page itself, its loaded code and the engine's own pages hold. The
# window never runs like this for a roaster; it is the floor no setting of the web view or of the
# engine takes the window below: only a lighter page would.
# Usage: bench/window_memory.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$build/src/quillmor
reference=$build/bench/window_reference
[[ -x $reference ]] || { echo "no $reference: configure the build with -DQUILLMOR_BUILD_BENCH=ON" >&2; exit 1; }
runs=${QUILLMOR_BENCH_RUNS:-3}
settle=${QUILLMOR_BENCH_SETTLE_S:-3}
engine_floor=${QUILLMOR_BENCH_ENGINE_FLOOR:-}
source "$root/bench/lib/process_tree_memory.sh"

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
minimum() { sort -n | head -1; }
wait_for_line() {  # file pattern timeout_s
  local deadline=$(( $(date +%s) + $3 ))
  until grep -q "$2" "$1" 2>/dev/null; do
    (( $(date +%s) < deadline )) || return 1
    sleep 0.05
  done
}
window_picture() { DISPLAY=$display import -window "$1" rgb:- 2>/dev/null | md5sum; }

work=$(mktemp -d)
xvfb_pid=
pid=
trap '[[ -n $pid ]] && kill $pid 2>/dev/null; [[ -n $xvfb_pid ]] && kill $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done

# Reads the running window's memory at one stage (first, visited) into that stage's arrays: for a
# run of kind "floor" its pages counted once alone, otherwise its PSS, RSS and pages counted once,
# with the tables per process in the first run.
record_memory() {
  local run=$1 kind=$2 stage=$3 label=$4
  if [[ $kind == floor ]]; then
    local -n floor_pages=floor_$stage
    floor_pages+=($(tree_distinct_kb "$pid"))
    return
  fi
  local -n stage_pss=$stage stage_rss=${stage}_rss stage_pages=${stage}_own
  stage_pss+=($(tree_memory_kb "$pid" Pss))
  stage_rss+=($(tree_memory_kb "$pid" Rss))
  stage_pages+=($(tree_distinct_kb "$pid"))
  if ((run == 0)); then
    echo "$label, per process (PSS, RSS):"
    tree_memory_table "$pid"
    echo "$label, pages counted once, per process and its largest mappings:"
    tree_pages_table "$pid"
  fi
}

# Starts the window (with the environment given after the run's index and its kind), measures it on
# the first screen and after every destination, and stops it. A run of kind "window" fills the
# headline arrays; a run of kind "floor" fills the floor's.
measure_window() {
  local run=$1 kind=$2
  shift 2
  log=$home/$kind.log
  DISPLAY=$display env "$@" "$binary" >"$log" 2>&1 &
  pid=$!
  wait_for_line "$log" "page reached the core" 60 || { echo "the page never reached the core" >&2; cat "$log" >&2; exit 1; }
  window=""
  for _ in $(seq 1 100); do
    window=$(DISPLAY=$display xdotool search --name "^Ruzazoz$" 2>/dev/null | head -1 || true)
    [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "no window titled Ruzazoz" >&2; cat "$log" >&2; exit 1; }
  sleep "$settle"
  record_memory "$run" "$kind" first "first screen"

  # Without a window manager the window takes keys only once it holds the input focus; keys are
  # then typed through the X test extension, which GTK takes as a keyboard's.
  for key in "${keys[@]}"; do
    before=$(window_picture "$window")
    DISPLAY=$display xdotool windowfocus --sync "$window" key --clearmodifiers "ctrl+$key"
    shown=""
    for _ in $(seq 1 300); do
      [[ $(window_picture "$window") != "$before" ]] && { shown=1; break; }
      sleep 0.05
    done
    [[ -n $shown ]] || { echo "Ctrl+$key did not change the window" >&2; cat "$log" >&2; exit 1; }
    sleep "$settle"
  done
  record_memory "$run" "$kind" visited "after every destination"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=
}

# Schedule, roasts, inventory, green beans, coffee profiles, cuppings, buy green, and back to live.
keys=(1 2 3 4 5 6 7 0)
first=() visited=() first_rss=() visited_rss=() first_own=() visited_own=() headless=() bare_own=()
floor_first=() floor_visited=()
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
  headless+=($(tree_memory_kb "$pid" Pss))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  db=$(find "$home" -name didadir.sqlite | head -1)
  python3 - "$db" <<'PY'
import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES ('connection.mode', 'offline')")
PY

  # The reference window, alone on the display like the program's after it.
  log=$home/reference.log
  DISPLAY=$display "$reference" >"$log" 2>&1 &
  pid=$!
  wait_for_line "$log" "empty page loaded" 60 || { echo "the reference's page never loaded" >&2; cat "$log" >&2; exit 1; }
  sleep "$settle"
  bare_own+=($(tree_distinct_kb "$pid"))
  if ((i == 0)); then
    echo "reference window with an empty page, pages counted once, per process and its largest mappings:"
    tree_pages_table "$pid"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true

  measure_window "$i" window
  if [[ -n $engine_floor ]]; then
    measure_window "$i" floor JSC_useJIT=false JSC_useGenerationalGC=false
  fi
done

mb() { echo $(($1 / 1024)); }
# One figure's line: its label, then the median and min of the runs in the named array, in MB.
summary_line() {
  local -n runs_kb=$2
  echo "$1: median $(mb "$(printf '%s\n' "${runs_kb[@]}" | median)") MB, min $(mb "$(printf '%s\n' "${runs_kb[@]}" | minimum)") MB (runs: ${runs_kb[*]} kB)"
}
f=$(printf '%s\n' "${first[@]}" | median)
v=$(printf '%s\n' "${visited[@]}" | median)
h=$(printf '%s\n' "${headless[@]}" | median)
fmin=$(printf '%s\n' "${first[@]}" | minimum)
vmin=$(printf '%s\n' "${visited[@]}" | minimum)
fr=$(printf '%s\n' "${first_rss[@]}" | median)
vr=$(printf '%s\n' "${visited_rss[@]}" | median)
fo=$(printf '%s\n' "${first_own[@]}" | median)
vo=$(printf '%s\n' "${visited_own[@]}" | median)
summary_line "window pages counted once, first screen" first_own
summary_line "window pages counted once, after every destination" visited_own
echo "window PSS, first screen: median $(mb "$f") MB, min $(mb "$fmin") MB (runs: ${first[*]} kB); RSS median $(mb "$fr") MB"
echo "window PSS, after every destination: median $(mb "$v") MB, min $(mb "$vmin") MB (runs: ${visited[*]} kB); RSS median $(mb "$vr") MB"
bo=$(printf '%s\n' "${bare_own[@]}" | median)
summary_line "reference window with an empty page, pages counted once" bare_own
echo "loopback host PSS: median $(mb "$h") MB"
awk -v a="$fo" -v b="$h" 'BEGIN { printf "ratio window first screen, pages counted once/loopback host PSS: %.2f\n", a/b }'
awk -v a="$vo" -v b="$h" 'BEGIN { printf "ratio window after every destination, pages counted once/loopback host PSS: %.2f\n", a/b }'
awk -v a="$fo" -v b="$bo" 'BEGIN { printf "ratio window first screen/reference window with an empty page, pages counted once: %.2f\n", a/b }'
awk -v a="$vo" -v b="$bo" 'BEGIN { printf "ratio window after every destination/reference window with an empty page, pages counted once: %.2f\n", a/b }'
if ((${#floor_first[@]})); then
  ffo=$(printf '%s\n' "${floor_first[@]}" | median)
  fvo=$(printf '%s\n' "${floor_visited[@]}" | median)
  summary_line "engine floor (compilers off, every collection full), pages counted once, first screen" floor_first
  summary_line "engine floor (compilers off, every collection full), pages counted once, after every destination" floor_visited
  awk -v a="$ffo" -v b="$bo" 'BEGIN { printf "ratio engine floor first screen/reference window with an empty page, pages counted once: %.2f\n", a/b }'
  awk -v a="$fvo" -v b="$bo" 'BEGIN { printf "ratio engine floor after every destination/reference window with an empty page, pages counted once: %.2f\n", a/b }'
fi
awk -v f="$fo" -v v="$vo" 'BEGIN { printf "window pages counted once against its goals: first screen %.2fx of 200 MB, after every destination %.2fx of 230 MB\n", f/1024/200, v/1024/230 }'
awk -v b="$bo" 'BEGIN { printf "reference window with an empty page against the same goals: first screen %.2fx of 200 MB, after every destination %.2fx of 230 MB\n", b/1024/200, b/1024/230 }'
awk -v f="$f" -v v="$v" 'BEGIN { printf "window PSS (shared with other programs) against the same goals: first screen %.2fx of 200 MB, after every destination %.2fx of 230 MB\n", f/1024/200, v/1024/230 }'
