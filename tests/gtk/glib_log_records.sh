#!/usr/bin/env bash
# The window process's toolkit log records go through the program's logger: in its format and
# under its filter (SPDLOG_LEVEL), never straight to standard error in GLib's. GTK is asked to load
# a module that does not exist, which it reports as a message of its domain "Gtk". The web content
# process starts GTK itself and says the same in GLib's format before any code of ours runs there,
# so the checks look at the program's own lines.
# Usage: glib_log_records.sh <quillmor binary>
set -euo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1 GTK_MODULES=quillmor-no-such-module
export WEBKIT_DISABLE_DMABUF_RENDERER=1

# Runs the window with SPDLOG_LEVEL=$1 until its page reaches the core; its output goes to $2.
run_window() {
  SPDLOG_LEVEL=$1 "$support/with_x_display.sh" bash -c '
    binary=$1 log=$2
    "$binary" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 300); do
      grep -q "page reached the core" "$log" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -q "page reached the core" "$log"
  ' run "$binary" "$2" || { echo "glib log records: the window never came up (SPDLOG_LEVEL=$1)" >&2; cat "$2" >&2; exit 1; }
}
fail() { echo "glib log records: $1" >&2; cat "$2" >&2; exit 1; }

run_window info "$home/info.log"
grep -Eq '^[0-9T:.-]+Z +INFO Gtk: Failed to load module "quillmor-no-such-module"' "$home/info.log" ||
  fail "GTK's message is not a line of the program's log at SPDLOG_LEVEL=info" "$home/info.log"

# The program's own records stay at info, so the page's arrival still shows; GTK's are at warn.
run_window warn,quillmor_didadir_lib=info "$home/warn.log"
if grep -Eq '^[0-9T:.-]+Z +[A-Z]+ Gtk: ' "$home/warn.log"; then
  fail "GTK's message shows although SPDLOG_LEVEL leaves its messages out" "$home/warn.log"
fi
echo "glib log records: GTK's message is written by the program's logger and follows SPDLOG_LEVEL"
