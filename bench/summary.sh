#!/usr/bin/env bash
# Runs the benches behind the speed goals several times each (three unless told) and prints, per
# goal, the min and the median of its ratio next to the goal, with the machine's load average
# around each run (bench/summary_goals.py says how each figure is read from its bench's output).
# Usage: bench/summary.sh [name...]   (all when none is given)
#   names: first_screen live_screen headless_start window_memory inventory_screen schedule_screen listings
# QUILLMOR_BENCH_REPEATS: runs of each bench (3). QUILLMOR_BENCH_BUILD_DIR: the build, as for
# bench/run.sh. QUILLMOR_BENCH_NO_BUILD=1: use that build as it is. Each run's whole output stays in
# the folder named at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMOR_BENCH_BUILD_DIR:-$root/build-bench}
repeats=${QUILLMOR_BENCH_REPEATS:-3}
all=(first_screen live_screen headless_start window_memory inventory_screen schedule_screen listings)
names=("$@")
((${#names[@]})) || names=("${all[@]}")
for name in "${names[@]}"; do
  [[ " ${all[*]} " == *" $name "* ]] || { echo "unknown bench: $name (known: ${all[*]})" >&2; exit 2; }
done

if [[ ${QUILLMOR_BENCH_NO_BUILD:-} != 1 ]]; then
  "$root/scripts/setup.sh" >/dev/null
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOR_BUILD_BENCH=ON -DQUILLMOR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi

run_bench() {  # name
  case $1 in
    listings)
      local json
      json=$(mktemp)
      "$build/bench/records_bench" --benchmark_filter='OutboxPending10k|RoastsList10k|RoastsList1kWith100KBPayloads' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json >/dev/null
      python3 "$root/bench/ratios.py" "$json"
      rm -f "$json"
      ;;
    inventory_screen | schedule_screen) QUILLMOR_BINARY=$build/src/quillmor bash "$root/bench/$1.bench.sh" ;;
    *) bash "$root/bench/$1.bench.sh" "$build" ;;
  esac
}

out=$(mktemp -d)
for name in "${names[@]}"; do
  for ((i = 1; i <= repeats; i++)); do
    log=$out/$name.$i.log
    echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >"$log"
    echo "== $name, run $i of $repeats" >&2
    if ! run_bench "$name" >>"$log" 2>&1; then
      echo "run failed" >>"$log"
      echo "   failed: see $log" >&2
    fi
    echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >>"$log"
  done
done
python3 "$root/bench/summary_goals.py" "$out" "${names[@]}"
echo "outputs of every run: $out"
