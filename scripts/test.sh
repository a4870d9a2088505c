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
# two cores, a sync test beside a screen sweep kept the cores busy about two fifths of the time
# (every process of theirs counted), and eight such tests run four at a time three fifths.
ctest --output-on-failure -j "$((2 * $(nproc)))" --timeout 300
