#!/usr/bin/env bash
# The sync engine's catalogue pull and outbox drain against the real core on the loopback host and
# the fake cloud (see web/sync_engine_bench.mjs for what each ratio compares).
# Usage: bench/sync_engine.bench.sh <build dir>
set -euo pipefail
build=${1:?build dir}
root=$(cd "$(dirname "$0")/.." && pwd)
home=$(mktemp -d)
out=$(mktemp)
HOME=$home XDG_DATA_HOME=$home/data NO_COLOR=1 "$build/src/quillmor" --headless >"$out" &
core=$!
trap 'kill "$core" 2>/dev/null; wait "$core" 2>/dev/null; rm -rf "$home" "$out"' EXIT
for _ in $(seq 1 450); do
  grep -q 'listening on' "$out" && break
  sleep 0.1
done
address=$(grep -o 'http://127\.0\.0\.1:[0-9]*/?token=[0-9a-f]*' "$out" | head -n 1)
[[ -n "$address" ]] || { echo "the core printed no address" >&2; exit 1; }
cd "$root/web" && node "$root/bench/web/sync_engine_bench.mjs" "$address"
