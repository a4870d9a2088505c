#!/usr/bin/env bash
# Told to open its window on a display that nothing serves, the program says so in its log and
# names the display, then starts the loopback host instead.
# Usage: display_unreachable.sh <quillmor binary>
set -euo pipefail
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home NO_COLOR=1
# X11 only, on a local socket no server listens on (the unix form has no fallback to TCP).
unset WAYLAND_DISPLAY
export GDK_BACKEND=x11 DISPLAY=unix:65000
log=$home/program.log
fail() { echo "unreachable display: $*" >&2; cat "$log" >&2; exit 1; }

# The output is read as it comes, up to the loopback host's address (or the program's end).
exec {output}< <(exec "$binary" 2>&1)
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$home"' EXIT
listening=0
while IFS= read -r -u "$output" line; do
  printf '%s\n' "$line" >>"$log"
  if [[ $line == "listening on "* ]]; then
    listening=1
    break
  fi
done
[[ $listening == 1 ]] || fail "the program did not start the loopback host"
grep -q 'ERROR .*: the display cannot be opened; starting the loopback host DISPLAY="unix:65000"' "$log" ||
  fail "the program did not say that the display cannot be opened"
echo "unreachable display: said so in the log, naming the display, and started the loopback host"
