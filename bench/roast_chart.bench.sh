#!/usr/bin/env bash
# The roast chart's live refresh at the live buffer's limit (7,200 samples), in Node and in
# Chromium, each against the pair-building floor measured in the same run; and the size of the
# built application script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
node "$root/bench/web/node_bench.mjs"
node "$root/bench/web/browser_bench.mjs"
(cd "$root/web" && npm run --silent build -- --logLevel warn)
for script in "$root"/web/dist/assets/*.js; do
  raw=$(stat -c %s "$script")
  br=$(brotli -c -q 11 "$script" | wc -c)
  gz=$(gzip -9 -c "$script" | wc -c)
  echo "script $(basename "$script"): ${raw} bytes, ${gz} gzip, ${br} brotli"
done
