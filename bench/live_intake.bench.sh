#!/usr/bin/env bash
# The live intake in Chromium: "roast:tick" at 20 a second into a full live buffer and one chart
# refresh from it, against the roast chart's update measured in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
node "$root/bench/web/browser_bench.mjs" live_intake_entry.js runLiveIntakeBench
