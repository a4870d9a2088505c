#!/usr/bin/env bash
# The roast view of the real page during a hardware session at 20 Hz: main-thread time per tick over
# idle, task p99, longest task and chart refresh times (bench/web/live_screen_bench.mjs).
# Usage: bench/live_screen.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
root=$(cd "$(dirname "$0")/.." && pwd)
node "$root/bench/web/live_screen_bench.mjs" "$build/src/quillmor"
