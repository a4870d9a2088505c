#!/usr/bin/env bash
# The window under Xvfb, read through its accessibility tree: the window's menu speaks the language
# chosen in the page's own language list, changes with it at once, keeps working in it, starts
# in it the next time, and follows a language that a restored database brings back.
# Usage: menu_language.sh <quillmor binary>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
support=$here/../support

if [[ ${1-} != --inside ]]; then
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1
export WEBKIT_DISABLE_DMABUF_RENDERER=1
# An English desktop: the menu and the page start in English.
export LANGUAGE=en_GB LANG=C.UTF-8
unset LC_ALL LC_MESSAGES
# The accessibility tree names the program after its file.
export QUILLMOR_A11Y_APP=$(basename "$binary")

# A private session bus carries the accessibility bus the window is read through.
"$support/with_x_display.sh" dbus-run-session -- "$0" --inside "$binary" "$home"
echo "menu language: the window's menu follows the language chosen in the page, at once and at the next start"
exit 0
fi

# Inside the display and the bus.
set +e -uo pipefail
binary=$2 home=$3
log=$home/program.log
a11y() { /usr/bin/python3 "$here/page_a11y.py" "$@"; }
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 \
  || { echo "menu language: the accessibility bus did not start" >&2; exit 1; }
pid=""
start() {
  "$binary" >>"$log" 2>&1 &
  pid=$!
}
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wait 2>/dev/null' EXIT
fail() { echo "menu language: $*" >&2; cat "$log" >&2; exit 1; }
# The menu bar's entries once it holds the entry $2 of role $1 (a submenu is a "menu").
menu_holding() { a11y menu "$1" "$2"; }
# Fails unless every "role|name" line after the first argument is in the listing $1.
holds() {
  local listed=$1 line
  shift
  for line in "$@"; do grep -qxF -- "$line" <<<"$listed" || { echo "missing \"$line\" in:" >&2; echo "$listed" >&2; return 1; }; done
}
# Fails if any "role|name" line after the first argument is in the listing $1.
lacks() {
  local listed=$1 line
  shift
  for line in "$@"; do grep -qxF -- "$line" <<<"$listed" && { echo "still \"$line\" in:" >&2; echo "$listed" >&2; return 1; }; done
  return 0
}
# The page's entry of a language in its language list: its accessible name holds the native name.
choose_language() {
  local name
  name=$(a11y name "list item" "$1") && [ -n "$name" ] || return 1
  a11y press "list item" "$name"
}

start
a11y press "push button" "Use offline" || fail "the connect screen did not offer Use offline"
english=$(menu_holding menu "Edit") || fail "the menu is not in English at first"
holds "$english" "menu|Quillmor" "menu|View" "menu|Window" "menu item|Live Roast" "menu item|Quit" "menu item|Hardware" ||
  fail "the English menu lacks its entries"

# Chosen Japanese in the page's own list: the menu is Japanese at once, submenus, the page's
# destinations and sections, and the desktop's standard items alike.
a11y press "menu item" "Appearance" || fail "no Appearance item in the menu"
choose_language "日本語" || fail "the page's language list offers no 日本語"
japanese=$(menu_holding menu "編集") || fail "the menu did not follow the page into Japanese"
holds "$japanese" "menu|Quillmor" "menu|表示" "menu|ウインドウ" "menu|環境設定を開く" "menu item|環境設定…" \
  "menu item|ライブ焙煎" "menu item|生豆を購入" "menu item|ハードウェア" "menu item|拡大" "menu item|コピー" \
  "menu item|終了" "menu item|Quillmorについて" "menu item|ウインドウを閉じる" || fail "the Japanese menu lacks entries"
lacks "$japanese" "menu|Edit" "menu|View" "menu item|Live Roast" "menu item|Hardware" "menu item|Quit" ||
  fail "English entries stayed in the Japanese menu"
[ "$(wc -l <<<"$japanese")" -eq "$(wc -l <<<"$english")" ] || fail "the Japanese menu has other entries than the English one"

# The Japanese items still do what they did: its Hardware section opens the page's hardware section.
a11y press "menu item" "ハードウェア" || fail "the Japanese menu's Hardware item cannot be chosen"
a11y text entry "デバイス名" >/dev/null || fail "the Japanese menu's Hardware item did not open the hardware section"

# Another choice, another language: the menu follows each one.
a11y press "menu item" "外観" || fail "the Japanese menu has no Appearance item"
choose_language "Deutsch" || fail "the page's language list offers no Deutsch"
german=$(menu_holding menu "Bearbeiten") || fail "the menu did not follow the page from Japanese into German"
holds "$german" "menu item|Live-Röstung" "menu item|Beenden" "menu|Fenster" || fail "the German menu lacks entries"
lacks "$german" "menu|編集" "menu item|ライブ焙煎" || fail "Japanese entries stayed in the German menu"

# The next start begins in the chosen language, before the page says anything.
kill "$pid"
wait "$pid" 2>/dev/null
pid=""
start
menu_holding menu "Bearbeiten" >/dev/null || fail "the menu did not start in the language chosen before"

# A language the window's page did not store, brought back by a restored database: a backup made
# in German, Japanese chosen after it, the backup restored; the menu speaks German again at once.
# The page has put up its frame (and hears the menu) before the menu is used.
a11y wait "push button" "Röstplan" || fail "the page did not start in German"
a11y press "menu item" "Darstellung" || fail "no Darstellung item in the German menu"
a11y press "list item" "Daten & Sicherungen" || fail "the preferences offer no Daten & Sicherungen"
a11y press "push button" "Jetzt sichern" || fail "no Jetzt sichern button"
a11y wait "push button" "Wiederherstellen" || fail "the backup made in German is not offered for restoring"
a11y press "list item" "Darstellung" || fail "the preferences offer no Darstellung"
choose_language "日本語" || fail "the page's language list offers no 日本語"
menu_holding menu "編集" >/dev/null || fail "the menu did not follow the page from German into Japanese"
a11y press "list item" "データとバックアップ" || fail "the preferences offer no データとバックアップ"
a11y press "push button" "復元" || fail "the backup made in German cannot be restored"
a11y seen "*" "このバックアップを復元しますか" || fail "restoring asked nothing first"
a11y press "push button" "復元" || fail "the restore dialog has no 復元 button"
a11y wait "push button" "Röstplan" || fail "the restore did not bring the page back to German"
restored=$(menu_holding menu "Bearbeiten") || fail "the menu stayed in Japanese after a restore brought German back"
lacks "$restored" "menu|編集" "menu item|ライブ焙煎" || fail "Japanese entries stayed in the menu after the restore"
exit 0
