#!/usr/bin/env bash
# Builds the benchmarks and prints each one's ratio against its reference measured in the same run.
# Usage: bench/run.sh [name-filter]   (e.g. bench/run.sh settings)
# Convention: a Google Benchmark pair "NAME/ours" + "NAME/reference" prints a ratio; other
# benchmarks print their median; bench/*.bench.sh scripts print their own figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMOR_BENCH_BUILD_DIR:-$root/build-bench}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOR_BUILD_BENCH=ON -DQUILLMOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
out=$(mktemp -d)
for exe in "$build"/bench/*_bench; do
  [[ -x "$exe" ]] || continue
  name=$(basename "$exe")
  [[ $# -gt 0 && "$name" != *"$1"* ]] && continue
  echo "== $name"
  "$exe" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null
  python3 "$root/bench/ratios.py" "$out/$name.json"
done
for script in "$root"/bench/*.bench.sh; do
  [[ -e "$script" ]] || continue
  [[ $# -gt 0 && "$(basename "$script")" != *"$1"* ]] && continue
  echo "== $(basename "$script")"
  bash "$script" "$build"
done
