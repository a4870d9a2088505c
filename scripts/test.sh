#!/usr/bin/env bash
# The test command: sets up, builds and runs every test. Ends with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMOR_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$build"
# Twice as many tests as cores: most browser and window tests spend their time waiting on the
# program, the page or a fake peer (a sync retry, a drain, a screen settling), not computing: on
# two cores, a sync test beside a screen sweep used a sixth of the cores' time, and eight such
# tests four at a time a quarter of it.
ctest --output-on-failure -j "$((2 * $(nproc)))" --timeout 300
