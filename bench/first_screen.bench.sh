#!/usr/bin/env bash
# The page's first screen: bundle sizes by kind (script, styles, fonts, the rest) against the
# whole bundle, the Brotli table stored in the executable against the bundle, and the time to the
# connect screen in Chromium against the page document's own arrival (bench/web/first_screen_bench.mjs).
# Usage: bench/first_screen.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/web/dist

bytes_of() { find "$dist" -type f -regextype posix-extended -regex "$1" -printf '%s\n' | awk '{s+=$1} END {print s+0}'; }
total=$(bytes_of '.*')
script=$(bytes_of '.*\.js')
styles=$(bytes_of '.*\.css')
fonts=$(bytes_of '.*\.(woff2|woff|ttf|eot)')
other=$((total - script - styles - fonts))
stored=$(stat -c %s "$build/generated/embedded_assets.bin")
echo "bundle: $total bytes: script $script, styles $styles, fonts $fonts, other $other"
awk -v t="$total" -v j="$script" -v c="$styles" -v f="$fonts" -v s="$stored" 'BEGIN {
  printf "ratio script/bundle: %.3f\nratio styles/bundle: %.3f\nratio fonts/bundle: %.3f\n", j/t, c/t, f/t
  printf "ratio stored (Brotli)/bundle: %.3f\n", s/t }'
node "$root/bench/web/first_screen_bench.mjs" "$build/src/quillmor" "${QUILLMOR_BENCH_RUNS:-5}"
