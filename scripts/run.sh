#!/usr/bin/env bash
# Installs what is missing, builds Nightwarden and starts it. The program keeps
# its files in the folder it is started in: build/run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNW_BUILD_TESTS=OFF -DNW_BUILD_BENCH=OFF
mkdir -p "$root/build/run"
[ -f "$root/build/run/version" ] || cp "$root/version" "$root/build/run/version"
cd "$root/build/run"
exec "$root/build/src/app/nightwarden" "$@"
