#!/usr/bin/env bash
# The schedule screen with 1,000 rows (half local, half from the cloud) in Chromium against the real
# core: the time from a filter change to the keystroke's next painted frame and to the frame showing
# the filtered list, each against a bare input's next frame on the same page measured in the same
# run; then from a real keystroke's own time stamp to the end of the painted frame showing the new
# count, against a bare input measured the same way, with min, median, p90 and the load average.
# Needs a build (build/src/quillmor or $QUILLMOR_BINARY).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QUILLMOR_BINARY=${QUILLMOR_BINARY:-$root/build/src/quillmor}
cd "$root/web" && node "$root/bench/web/schedule_bench.mjs"
