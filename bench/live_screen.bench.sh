#!/usr/bin/env bash
# The roast view of the real page fed 20 ticks a second: main-thread time per second on a short and
# on a full live buffer against the same page idle (bench/web/live_screen_bench.mjs).
# Usage: bench/live_screen.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
root=$(cd "$(dirname "$0")/.." && pwd)
node "$root/bench/web/live_screen_bench.mjs" "$build/src/quillmor"
