#!/usr/bin/env bash
# Installs what is missing, builds VEMBA32 and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" run
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEMBA_TESTS=OFF -DVEMBA_BENCH=OFF
exec "$root/build/release/src/app/vemba32" "$@"
