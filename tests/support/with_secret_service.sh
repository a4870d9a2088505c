#!/usr/bin/env bash
# Runs a command beside a Secret Service of its own: a private session bus (dbus-run-session)
# with gnome-keyring's secrets component on it, its default collection ("login") created and
# unlocked, all of it kept in a temporary folder that is removed afterwards. Nothing touches the
# real user's keyring, nothing needs a display, and nothing ever prompts.
#
#   with_secret_service.sh <command> [args...]
#
# The command keeps the caller's environment except DBUS_SESSION_BUS_ADDRESS, which names the
# private bus. Exits with the command's exit status (or 125 when the service did not come up).
set -uo pipefail

if [[ ${1-} != --inside ]]; then
  if [[ $# -eq 0 ]]; then
    echo "usage: $(basename "$0") <command> [args...]" >&2
    exit 2
  fi
  for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
      echo "with_secret_service: $tool is missing (install the dbus, dbus-bin and gnome-keyring packages)" >&2
      exit 125
    fi
  done
  dir=$(mktemp -d "${TMPDIR:-/tmp}/secret-service.XXXXXX") || exit 125
  trap 'rm -rf "$dir"' EXIT
  # The bus offers no services to start on demand: nothing but our keyring can answer for the
  # Secret Service, and no prompter can be started, so a locked collection fails instead of
  # waiting on a dialog nobody sees.
  cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$dir</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-run-session --config-file="$dir/bus.conf" -- "$0" --inside "$dir" "$@"
  exit $?
fi

# Inside the private bus.
dir=$2
shift 2
keyring_home=$dir/home
mkdir -p -m 700 "$keyring_home" "$keyring_home/data" "$keyring_home/config" "$keyring_home/cache" "$dir/run"

# --unlock reads the login password from standard input and creates the "login" collection with
# it, which then becomes the default collection, unlocked. Empty input counts as no password at
# all (nothing is created, and the first write would ask for a prompt), so the throwaway password
# is a single newline.
printf '\n' | env HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/data" XDG_CONFIG_HOME="$keyring_home/config" \
  XDG_CACHE_HOME="$keyring_home/cache" XDG_RUNTIME_DIR="$dir/run" \
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$dir/keyring.log" 2>&1 &
keyring_pid=$!

stop_keyring() {
  kill "$keyring_pid" 2>/dev/null
  wait "$keyring_pid" 2>/dev/null
}

# Ready once the default alias names a collection and that collection is unlocked.
default_collection_unlocked() {
  local collection locked
  collection=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null) || return 1
  collection=${collection//[[:space:]]/}
  [[ $collection == /org/freedesktop/secrets/collection/* ]] || return 1
  locked=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets "$collection" \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null) || return 1
  [[ $locked == *false* ]]
}

ready=0
for _ in $(seq 1 300); do
  if default_collection_unlocked; then
    ready=1
    break
  fi
  kill -0 "$keyring_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ $ready != 1 ]]; then
  echo "with_secret_service: the Secret Service did not come up with an unlocked default collection" >&2
  cat "$dir/keyring.log" >&2
  stop_keyring
  exit 125
fi

"$@"
status=$?
stop_keyring
exit "$status"
