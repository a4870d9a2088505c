#!/usr/bin/env bash
# The toolkit's log records go through the program's logger: in its format and under its filter
# (SPDLOG_LEVEL), never straight to standard error in GLib's. In the window's process GTK is asked
# to load a module that does not exist, which it reports as a message of its domain "Gtk". The web
# content process writes its records through the extension the window has WebKit load there, which
# logs a debug record of its own once it routes them (GLib would write that one in its own format
# under G_MESSAGES_DEBUG); GTK's report in that process comes before the extension and is not
# looked at. Without the extension the window still comes up, and one warning says what is missing.
# Usage: glib_log_records.sh <quillmor binary>
set -euo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1 GTK_MODULES=quillmor-no-such-module G_MESSAGES_DEBUG=all
export WEBKIT_DISABLE_DMABUF_RENDERER=1

# Runs the window of program $3 (the one under test unless given) with SPDLOG_LEVEL=$1 until its
# page reaches the core; its output (the web process's included) goes to $2.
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
  ' run "${3:-$binary}" "$2" || { echo "glib log records: the window never came up (SPDLOG_LEVEL=$1)" >&2; cat "$2" >&2; exit 1; }
}
fail() { echo "glib log records: $1" >&2; cat "$2" >&2; exit 1; }

web_record='quillmor-web-process-log loaded'
run_window info,quillmor_didadir_lib::shell::web_process=debug "$home/info.log"
grep -Eq '^[0-9T:.-]+Z +INFO Gtk: Failed to load module "quillmor-no-such-module"' "$home/info.log" ||
  fail "GTK's message is not a line of the program's log at SPDLOG_LEVEL=info" "$home/info.log"
grep -Eq "^[0-9T:.-]+Z +DEBUG quillmor_didadir_lib::shell::web_process: $web_record" "$home/info.log" ||
  fail "the web process's debug record is not a line of the program's log although SPDLOG_LEVEL asks for it" "$home/info.log"
if grep -v -E '^[0-9T:.-]+Z ' "$home/info.log" | grep -q "$web_record"; then
  fail "the web process's debug record is also written in GLib's format" "$home/info.log"
fi

# The program's own records stay at info, so the page's arrival still shows; GTK's are at warn.
run_window warn,quillmor_didadir_lib=info "$home/warn.log"
if grep -Eq '^[0-9T:.-]+Z +[A-Z]+ Gtk: ' "$home/warn.log"; then
  fail "GTK's message shows although SPDLOG_LEVEL leaves its messages out" "$home/warn.log"
fi
if grep -q "$web_record" "$home/warn.log"; then
  fail "the web process's debug record shows although SPDLOG_LEVEL leaves it out" "$home/warn.log"
fi

# The program and its window module in a folder of their own, without the extension's folder.
mkdir "$home/bare"
for file in "$binary" "$(dirname "$binary")/quillmor-window.so"; do
  ln "$file" "$home/bare/" 2>/dev/null || cp "$file" "$home/bare/"
done
run_window info "$home/bare.log" "$home/bare/$(basename "$binary")"
missing="^[0-9T:.-]+Z +WARN quillmor_didadir_lib::shell: the web process's log records bypass the program's logger"
[[ $(grep -Ec "$missing" "$home/bare.log") == 1 ]] ||
  fail "without the extension the window does not say so in one warning of the program's log" "$home/bare.log"
echo "glib log records: the window's and its web process's records are written by the program's logger and follow SPDLOG_LEVEL"
