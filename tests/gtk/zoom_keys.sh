#!/usr/bin/env bash
# The window under Xvfb: Ctrl+= and the keypad's Ctrl++ zoom the page in, the keypad's Ctrl+-
# zooms it out, and the window carries the application's icon.
# Usage: zoom_keys.sh <quillmor binary>
set -euo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1
export WEBKIT_DISABLE_DMABUF_RENDERER=1

"$support/with_x_display.sh" bash -c '
  set -uo pipefail
  binary=$1 log=$2
  "$binary" >"$log" 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" EXIT
  fail() { echo "zoom keys: $*" >&2; cat "$log" >&2; exit 1; }
  # Waits until the n-th zoom step is logged and its factor is the one expected.
  step_is() {
    for _ in $(seq 1 50); do
      if [ "$(grep -c "page zoom set" "$log")" -ge "$1" ]; then
        grep "page zoom set" "$log" | sed -n "$1p" | grep -q "$2" && return 0
        return 1
      fi
      sleep 0.2
    done
    return 1
  }

  window=""
  for _ in $(seq 1 150); do
    if grep -q "page reached the core" "$log"; then
      window=$(xdotool search --name "^Ruzazoz$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    sleep 0.2
  done
  [ -n "$window" ] || fail "no window titled Ruzazoz"

  xprop -id "$window" -notype 32c _NET_WM_ICON | grep -q "_NET_WM_ICON = 256, 256," || fail "the window has no 256 px icon"

  xdotool windowfocus --sync "$window"
  xdotool key ctrl+equal
  step_is 1 "1\.10" || fail "Ctrl+= did not zoom in to 1.10"
  xdotool key ctrl+KP_Add
  step_is 2 "1\.20" || fail "the keypad Ctrl++ did not zoom in to 1.20"
  xdotool key ctrl+KP_Subtract
  step_is 3 "1\.10" || fail "the keypad Ctrl+- did not zoom out to 1.10"
  exit 0
' zoom "$binary" "$home/program.log"
echo "zoom keys: Ctrl+=, keypad plus and minus zoom the page; the window has its icon"
