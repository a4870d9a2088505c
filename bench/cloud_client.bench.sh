#!/usr/bin/env bash
# The cloud REST client's cost per request against a bare fetch, both to the fake cloud on loopback.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/web" && node "$root/bench/web/cloud_client_bench.mjs"
