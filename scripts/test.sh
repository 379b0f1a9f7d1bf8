#!/usr/bin/env bash
# Sets up what is missing, builds, starts the tests' Firebird server on
# 127.0.0.1, runs the whole test suite headless, and stops the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh" "$build"

port=${FBTEST_PORT:-3051}
server="$build/fbtest"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo "$root/scripts/fbserver.sh" start "$server" "$port" quillsand
trap '$sudo "$root/scripts/fbserver.sh" stop "$server" "$port"' EXIT

export QT_QPA_PLATFORM=offscreen
export FBTEST_SERVER="127.0.0.1/$port"
export FBTEST_DATABASES="$server/databases"
export FBTEST_CLIENT_CONF="$server/client"
export FBTEST_PASSWORD=quillsand
cd "$build"
ctest --output-on-failure -j 2 "$@"
