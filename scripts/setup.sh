#!/usr/bin/env bash
# Installs every Debian and npm dependency on a fresh Debian 12 machine (as root). Safe to run twice.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t wanted < <(grep -v '^\s*#' "$root/scripts/packages.txt" | grep -v '^\s*$')
# One query for every package: a query per package reads the package database each time, which
# took seconds on a busy machine at every run of the test command.
declare -A installed=()
while read -r name status; do
  if [[ "$status" == 'install ok installed' ]]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  if [[ -z "${installed[$pkg]:-}" ]]; then
    # Node and npm may come from outside Debian on some images; a working command is enough.
    if [[ "$pkg" == nodejs && -x "$(command -v node)" ]] || [[ "$pkg" == npm && -x "$(command -v npm)" ]]; then
      continue
    fi
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ -f "$root/web/package-lock.json" ]]; then
  stamp="$root/web/node_modules/.quillmor-lock-stamp"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$root/web/package-lock.json" "$stamp"; then
    (cd "$root/web" && npm ci --no-audit --no-fund)
    cp "$root/web/package-lock.json" "$stamp"
  fi
fi
