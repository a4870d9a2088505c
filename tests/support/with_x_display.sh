#!/usr/bin/env bash
# Runs a command on an X display of its own: an Xvfb of 1600x1000 at 24 bits, named in DISPLAY,
# ended after the command. The server picks a free display number itself and writes it once it
# takes connections, so tests started at the same time never pick the same number, and the
# command starts on a server that is there rather than on one that lost the race for its number.
#
#   with_x_display.sh <command> [args...]
#
# Exits with the command's exit status (or 125 when the server did not come up).
set -uo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $(basename "$0") <command> [args...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "with_x_display: Xvfb is missing (install the xvfb package)" >&2
  exit 125
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/x-display.XXXXXX") || exit 125
server=""
stop_server() {
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The number comes through a pipe: the read below returns once the server wrote it, or with
# nothing when the server ended first. Without -noreset the server starts afresh each time its
# last client leaves (the test's first short-lived clients do), and one that did so while another
# server was being started on its number (xvfb-run's way, which does not see this one) turned away
# a client that connected just then: the program then found no display.
mkfifo "$dir/number" || exit 125
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$dir/number" >"$dir/server.log" 2>&1 &
server=$!
number=""
read -r number <"$dir/number"
if [[ ! $number =~ ^[0-9]+$ ]]; then
  echo "with_x_display: Xvfb did not say which display it took" >&2
  cat "$dir/server.log" >&2
  exit 125
fi

DISPLAY=:$number "$@"
