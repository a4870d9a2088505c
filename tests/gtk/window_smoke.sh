#!/usr/bin/env bash
# The window under Xvfb with a fresh HOME: a window titled "Ruzazoz" appears and its page calls
# the core. Usage: window_smoke.sh <quillmor binary>
set -euo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1
# Xvfb has no GPU buffers to share; WebKit then draws through shared memory.
export WEBKIT_DISABLE_DMABUF_RENDERER=1

"$support/with_x_display.sh" bash -c '
  binary=$1 log=$2
  "$binary" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 150); do
    if grep -q "page reached the core" "$log" && xdotool search --name "^Ruzazoz$" >/dev/null 2>&1; then
      kill "$pid"; wait "$pid" 2>/dev/null || true
      exit 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  echo "window smoke: no window titled Ruzazoz whose page reached the core" >&2
  cat "$log" >&2
  exit 1
' smoke "$binary" "$home/program.log"
grep "page reached the core" "$home/program.log"
echo "window smoke: the window Ruzazoz is up and its page reached the core"
