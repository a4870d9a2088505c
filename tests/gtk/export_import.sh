#!/usr/bin/env bash
# The window under Xvfb, driven through its accessibility tree and the keyboard: a machine profile
# exported from Preferences is written where the user chooses in the save dialog (the page's own
# text, with the name the page shows), and the page then says where it went; a cancelled save writes nothing and reports nothing; a save
# that cannot be written says so; and the file, imported back through the window's file picker, is
# stored again; the save and open dialogs and the report speak the language chosen in the page.
# Usage: export_import.sh <quillmor binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support

if [[ ${1-} != --inside ]]; then
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1
export WEBKIT_DISABLE_DMABUF_RENDERER=1
# The accessibility tree names the program after its file.
export QUILLMOR_A11Y_APP=$(basename "$binary")
# The window's file dialogs are GTK's own, not a desktop portal's.
unset GTK_USE_PORTAL

# A private session bus carries the accessibility bus the window is read through.
"$support/with_x_display.sh" dbus-run-session -- "$0" --inside "$binary" "$home"
echo "export/import: the window saves an export where the user chooses, reports a failed save, and imports it back"
exit 0
fi

# Inside the display and the bus.
set +e -uo pipefail
binary=$2 home=$3
log=$home/program.log
a11y() { /usr/bin/python3 "$here/page_a11y.py" "$@"; }
# The accessibility bus is started before the window, so the window's toolkit and web view find it
# as they start rather than racing its start-up (a window that missed it was never seen in the tree).
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
  || { echo "export/import: the accessibility bus did not start" >&2; exit 1; }
"$binary" >"$log" 2>&1 &
pid=$!
trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" EXIT
fail() { echo "export/import: $*" >&2; cat "$log" >&2; exit 1; }
# A window of that title, once it is there (bounded, so a missing dialog fails instead of hanging).
# The search is made again when it fails: a window that goes away while the search reads it (a
# dialog closing, a tooltip) ends xdotool's search with an error, also when it waits.
window_titled() {
  local id
  for _ in $(seq 1 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# Gone only when a search that ran to its end found none.
window_gone() {
  local said
  for _ in $(seq 1 300); do
    said=$(xdotool search --onlyvisible --name "^$1\$" 2>&1) || case "$said" in *"X Error"*) ;; *) return 0 ;; esac
    sleep 0.2
  done
  return 1
}
logged() {
  for _ in $(seq 1 300); do
    [ "$(grep -c "$1" "$log")" -ge "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# Types a path into a file dialog's field ($3: the key that reaches it: ctrl+a selects the name
# field's text, ctrl+l opens the location field) and presses the dialog's button $4 once the
# dialog has taken the path and enabled it.
choose_path() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers "$3"
  xdotool type --delay 5 "$2"
  a11y press "push button" "$4"
}

a11y press "push button" "Use offline" || fail "the connect screen did not offer Use offline"
a11y press "menu item" "Hardware" || fail "no Hardware item in the menu"
shown_name=$(a11y text entry "Device name") || fail "the hardware section shows no profile"
out=$home/chosen
mkdir -p "$out"

# Cancelled: no file anywhere, no error.
a11y press "push button" "Export" || fail "no Export button"
dialog=$(window_titled "Save File") && [ -n "$dialog" ] || fail "Export opened no save dialog"
suggested=$(a11y text text "Name:") || fail "the save dialog has no name field"
case "$suggested" in
  *.quillmor-hw.json) ;;
  *) fail "the save dialog suggests \"$suggested\", not the profile file name" ;;
esac
xdotool windowfocus --sync "$dialog"
xdotool key Escape
window_gone "Save File" || fail "the save dialog stayed open after Escape"
logged "download cancelled" 1 || fail "the cancelled save was not ended"
if find "$home" -name "*.quillmor-hw.json*" | grep -q .; then fail "a cancelled save left a file"; fi
xdotool search --onlyvisible --name "^Not saved\$" >/dev/null 2>&1 && fail "a cancelled save was reported as an error"

# Saved where the user chose.
a11y press "push button" "Export" || fail "no Export button after a cancel"
dialog=$(window_titled "Save File") && [ -n "$dialog" ] || fail "the second Export opened no save dialog"
# The page says where the file went, once the save dialog is gone, in a message that closes by
# itself after a few seconds: it is watched for from before the save.
watched=$home/watched
QUILLMOR_A11Y_TIMEOUT=180 a11y watch "*" "File saved to $out/exported.json" >"$watched" 2>&1 &
watcher=$!
for _ in $(seq 1 300); do
  grep -q watching "$watched" && break
  kill -0 "$watcher" 2>/dev/null || break
  sleep 0.2
done
grep -q watching "$watched" || fail "the page's messages could not be watched: $(cat "$watched")"
choose_path "$dialog" "$out/exported.json" ctrl+a Save
logged "download saved" 1 || fail "the export was not saved"
[ -s "$out/exported.json" ] || fail "no exported file at the chosen place"
wait "$watcher" || fail "nothing says where the export was saved: $(cat "$watched")"
/usr/bin/python3 - "$out/exported.json" "$shown_name" "$suggested" <<PY || fail "the exported file is not the profile the page shows"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
profile = json.loads(text)
assert profile["name"] == sys.argv[2], (profile["name"], sys.argv[2])
assert sys.argv[3] == profile["id"] + ".quillmor-hw.json" or sys.argv[3] == profile["id"].replace(":", "_") + ".quillmor-hw.json", sys.argv[3]
assert text.startswith("{\n  \"id\": "), text[:40]
assert profile["connector"] and isinstance(profile["channels"], list)
PY

# A place that cannot be written: said plainly, and no file claimed.
a11y press "push button" "Export" || fail "no Export button after a save"
dialog=$(window_titled "Save File") && [ -n "$dialog" ] || fail "the third Export opened no save dialog"
choose_path "$dialog" "/proc/quillmor-exported.json" ctrl+a Save
error_dialog=$(window_titled "Not saved") && [ -n "$error_dialog" ] || fail "a failed save was not reported"
a11y seen label "/proc/quillmor-exported.json: " || fail "the error does not name the file that was not saved"
logged "download failed" 1 || fail "the failed save was not logged"
grep "download saved" "$log" | grep -q "quillmor-exported" && fail "the failed save was logged as saved"
xdotool windowfocus --sync "$error_dialog"
xdotool key Return
window_gone "Not saved" || fail "the error dialog did not close"

# Imported back through the window's file picker, under another name: stored again.
/usr/bin/python3 - "$out/exported.json" "$out/imported.json" <<PY
import json, sys
profile = json.load(open(sys.argv[1], encoding="utf-8"))
profile["name"] = "Imported in the window"
json.dump(profile, open(sys.argv[2], "w", encoding="utf-8"), indent=2)
PY
a11y press "push button" "Import" || fail "no Import button"
picker=$(window_titled "Select File") && [ -n "$picker" ] || fail "Import opened no file picker"
choose_path "$picker" "$out/imported.json" ctrl+l Open
database=$home/data/io.Quillmor.Ruzazoz/didadir.sqlite
stored=""
for _ in $(seq 1 300); do
  stored=$(sqlite3 "$database" "select value from settings where key = 'hardware.profiles'" 2>/dev/null || true)
  case "$stored" in *"Imported in the window"*) break ;; esac
  sleep 0.2
done
/usr/bin/python3 - "$out/exported.json" "$stored" <<PY || fail "the imported profile was not stored: $stored"
import json, sys
exported = json.load(open(sys.argv[1], encoding="utf-8"))
# An import over a built-in profile is kept as the user's own copy, named so.
stored = [p for p in json.loads(sys.argv[2]) if p["name"].startswith("Imported in the window")]
assert len(stored) == 1, stored
for key in ("connector", "channels", "tempUnit", "serial", "network"):
  assert stored[0].get(key) == exported.get(key), key
PY
case "$(a11y text entry "Device name")" in
  "Imported in the window"*) ;;
  *) fail "the page does not show the imported profile" ;;
esac

# The window's own dialogs speak the language chosen in the page (its setting "locale"): chosen
# German, the save dialog and the report of a failed save are German.
sqlite3 "$database" "insert into settings(key, value) values('locale', 'de-DE') on conflict(key) do update set value = excluded.value" ||
  fail "German could not be chosen"
a11y press "push button" "Export" || fail "no Export button after the import"
dialog=$(window_titled "Datei speichern") && [ -n "$dialog" ] || fail "the save dialog is not in the chosen language"
choose_path "$dialog" "/proc/quillmor-exported.json" ctrl+a Speichern
error_dialog=$(window_titled "Nicht gespeichert") && [ -n "$error_dialog" ] || fail "the failed save was not reported in the chosen language"
a11y seen label "Die Datei wurde nicht gespeichert" || fail "the report of the failed save is not in the chosen language"
a11y press "push button" "Schließen" || fail "the report has no close button in the chosen language"
window_gone "Nicht gespeichert" || fail "the report in the chosen language did not close"
# So is the open dialog of an import; cancelled, it stores nothing.
a11y press "push button" "Import" || fail "no Import button in German"
picker=$(window_titled "Datei auswählen") && [ -n "$picker" ] || fail "the open dialog is not in the chosen language"
a11y wait "push button" "Abbrechen" || fail "the open dialog's cancel button is not in the chosen language"
xdotool windowfocus --sync "$picker"
xdotool key Escape
window_gone "Datei auswählen" || fail "the open dialog in the chosen language stayed open after Escape"
exit 0
