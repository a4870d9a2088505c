#!/usr/bin/env bash
# Sets up, builds and starts the application: the window when a display is there, else the loopback host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMOR_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$build/src/quillmor" "$@"
