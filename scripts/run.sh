#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program on the embedded
# engine with its installation folder inside the checkout (run/, ignored by git).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build"
mkdir -p "$root/run"
exec "$build/src/gestion-detenus" --home "$root/run" "$@"
