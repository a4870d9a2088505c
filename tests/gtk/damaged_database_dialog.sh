#!/usr/bin/env bash
# Started for its window on a damaged database file, the program says in a dialog what it says on
# standard error (which file is damaged, where the snapshots are, how to put one back) and ends
# with a failure once the dialog is closed, the damaged file left as it was.
# Usage: damaged_database_dialog.sh <quillmor binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support

if [[ ${1-} != --inside ]]; then
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1
# The accessibility tree names the program after its file.
export QUILLMOR_A11Y_APP=$(basename "$binary")
# A private session bus carries the accessibility bus the dialog is read through.
"$support/with_x_display.sh" dbus-run-session -- "$0" --inside "$binary" "$home"
echo "damaged database: the dialog says what standard error says, and the program ends once it is closed"
exit 0
fi

# Inside the display and the bus.
set +e -uo pipefail
binary=$2 home=$3
data=$home/data/io.Quillmor.Ruzazoz
a11y() { /usr/bin/python3 "$here/page_a11y.py" "$@"; }
fail() { echo "damaged database: $*" >&2; cat "$home/out.log" "$home/err.log" >&2; exit 1; }

mkdir -p "$data"
# Bytes that are no database at all.
head -c 8192 /dev/urandom >"$data/didadir.sqlite"
cp "$data/didadir.sqlite" "$home/damaged.copy"

# The accessibility bus is started before the program, so its toolkit finds it as it starts.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
  || { echo "damaged database: the accessibility bus did not start" >&2; exit 1; }
"$binary" >"$home/out.log" 2>"$home/err.log" &
pid=$!
trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" EXIT

headline=$(a11y name label "The database file is damaged") || fail "no dialog said that the database file is damaged"
body=$(a11y name label "Snapshots of the database are kept in") || fail "the dialog did not say where the snapshots are"
for said in "$data/didadir.sqlite" "$data/backups" "To restore one"; do
  [[ $body == *"$said"* ]] || fail "the dialog did not say \"$said\": $body"
done
# Word for word what standard error says.
errors=$(cat "$home/err.log")
[[ $errors == *"$headline $body"* ]] || fail "the dialog's text is not the one on standard error: $headline $body"
kill -0 "$pid" 2>/dev/null || fail "the program ended while its dialog was open"

a11y press "push button" "Close" || fail "the dialog has no Close button"
wait "$pid"
status=$?
trap - EXIT
[[ $status == 1 ]] || fail "the program ended with $status, not 1, after the dialog was closed"
cmp -s "$data/didadir.sqlite" "$home/damaged.copy" || fail "the damaged file was changed"
exit 0
