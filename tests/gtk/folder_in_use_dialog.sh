#!/usr/bin/env bash
# A second program started for its window on a data folder whose window is already open says in a
# dialog what it says on standard error (the folder is in use, which folder, what to do) and ends
# with a failure once the dialog is closed; the first window keeps the folder and goes on working.
# Usage: folder_in_use_dialog.sh <quillmor binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support

if [[ ${1-} != --inside ]]; then
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1
export WEBKIT_DISABLE_DMABUF_RENDERER=1
# The second program runs under a name of its own, so its dialog and the first window are told
# apart in the accessibility tree, which names a program after its file.
mkdir "$home/second"
ln -s "$(realpath "$binary")" "$home/second/quillmor-second"
# A private session bus carries the accessibility bus both are read through.
"$support/with_x_display.sh" dbus-run-session -- "$0" --inside "$binary" "$home"
echo "folder in use: the second program says so in a dialog and ends; the first window goes on"
exit 0
fi

# Inside the display and the bus.
set +e -uo pipefail
binary=$2 home=$3
second=$home/second/quillmor-second
data=$home/data/io.Quillmor.Ruzazoz
first_a11y() { QUILLMOR_A11Y_APP=$(basename "$binary") /usr/bin/python3 "$here/page_a11y.py" "$@"; }
second_a11y() { QUILLMOR_A11Y_APP=quillmor-second /usr/bin/python3 "$here/page_a11y.py" "$@"; }
fail() {
  echo "folder in use: $*" >&2
  for log in first.log second.out second.err; do echo "--- $log" >&2; cat "$home/$log" >&2; done
  exit 1
}
mode_stored() {
  sqlite3 "$data/didadir.sqlite" "select value from settings where key = 'connection.mode'" 2>/dev/null
}

# The accessibility bus is started before the programs, so their toolkits find it as they start.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
  || { echo "folder in use: the accessibility bus did not start" >&2; exit 1; }
"$binary" >"$home/first.log" 2>&1 &
first=$!
second_pid=""
trap 'kill $first $second_pid 2>/dev/null; wait $first $second_pid 2>/dev/null' EXIT
first_a11y wait "push button" "Use offline" || fail "the first window did not show its connect screen"

"$second" >"$home/second.out" 2>"$home/second.err" &
second_pid=$!
headline=$(second_a11y name label "Quillmor is already running on this data folder") \
  || fail "no dialog of the second program said that the folder is in use"
body=$(second_a11y name label "Another Quillmor has it open") || fail "the dialog did not say that another program has the folder"
[[ $body == *"$data"* ]] || fail "the dialog did not name the folder $data: $body"
# Word for word what standard error says.
errors=$(cat "$home/second.err")
[[ $errors == *"$headline $body"* ]] || fail "the dialog's text is not the one on standard error: $headline $body"
kill -0 "$second_pid" 2>/dev/null || fail "the second program ended while its dialog was open"

second_a11y press "push button" "Close" || fail "the dialog has no Close button"
wait "$second_pid"
status=$?
second_pid=""
[[ $status != 0 ]] || fail "the second program ended with success after refusing to start"

# The first window is untouched: it still holds the folder and its page still stores what it is told.
kill -0 "$first" 2>/dev/null || fail "the first window ended"
flock --nonblock "$data/didadir.lock" true && fail "the first window no longer holds the data folder"
[[ $(mode_stored) != offline ]] || fail "the connection mode was offline before it was chosen"
first_a11y press "push button" "Use offline" || fail "the first window no longer offers Use offline"
for _ in $(seq 1 300); do
  [[ $(mode_stored) == offline ]] && exit 0
  kill -0 "$first" 2>/dev/null || fail "the first window ended after Use offline"
  sleep 0.2
done
fail "the first window did not store the offline mode chosen in it"
