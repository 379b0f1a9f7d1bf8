#!/usr/bin/env bash
# Fuzzes the program's parsers with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), in a build folder of its own.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]   (default 60 s, every target)
# Each target (tests/fuzz/fuzz_<name>.cpp) runs that long on a copy of its
# seeds; an input that crashes one is kept under build-fuzz/crashes/<name>/.
# Exits non-zero when a crash was found. FUZZ_JOBS sets the build's jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
targets=(canteen workbook ini sqlscript money date)
if [ $# -gt 1 ]; then targets=("${@:2}"); fi

case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]" >&2; exit 2 ;; esac
for name in "${targets[@]}"; do
  [ -f "$root/tests/fuzz/fuzz_$name.cpp" ] || { echo "no fuzz target: $name" >&2; exit 2; }
done

missing=()
for pkg in clang libclang-rt-14-dev; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installation des paquets manquants : ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" "${generator[@]}" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON
fi
# Only the fuzz targets (and the libraries they need), not the program.
cmake --build "$build" -j "$jobs" --target fuzz_corpus "${targets[@]/#/fuzz_}"

# FreeXL's own faults are not the program's: see tests/fuzz/*.supp.
export ASAN_OPTIONS=${ASAN_OPTIONS:-suppressions=$root/tests/fuzz/asan.supp}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
# The files the targets write their inputs to (a crashed job leaves its own).
FUZZ_SCRATCH_DIR=$(mktemp -d /dev/shm/fuzz.XXXXXX 2>/dev/null || mktemp -d)
export FUZZ_SCRATCH_DIR
trap 'rm -rf "$FUZZ_SCRATCH_DIR"' EXIT
failed=0
report=()
for name in "${targets[@]}"; do
  work="$build/fuzz-work/$name"
  crashes="$build/crashes/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$crashes"
  # The seeds: the ones kept in the sources, the ones make_corpus wrote.
  for seeds in "$root/tests/fuzz/corpus/$name" "$build/tests/fuzz/corpus/$name"; do
    if [ -d "$seeds" ]; then cp -r "$seeds/." "$work/corpus/"; fi
  done
  before=$(find "$crashes" -type f | sort)
  echo "== fuzz_$name: ${seconds} s"
  # Fork mode: a crash (FreeXL's, say) ends one job, not the run; every
  # crash, leak, timeout or memory blow-up is kept as a file in $crashes.
  "$build/tests/fuzz/fuzz_$name" -fork=1 -ignore_crashes=1 -max_total_time="$seconds" -timeout=25 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes/" "$work/corpus" >"$work/fuzz.log" 2>&1 || true
  new=$(comm -13 <(printf '%s\n' "$before") <(find "$crashes" -type f | sort) | sed '/^$/d')
  execs=$(grep -oE '^#[0-9]+:' "$work/fuzz.log" | tail -1 | tr -d '#:')
  execs=${execs:-0}
  result="ok"
  if [ -n "$new" ]; then
    failed=1
    result="$(printf '%s\n' "$new" | wc -l) CRASH(ES), in $crashes"
    # What each one is: the sanitizer's summary and the first frames.
    while read -r input; do
      echo "   $input"
      "$build/tests/fuzz/fuzz_$name" "$input" 2>&1 \
        | grep -E '^(SUMMARY|.*invariant broken| +#[0-3] )' | cut -c1-160 | sed 's/^/     /' | head -5 || true
    done <<<"$new"
  fi
  report+=("$(printf '%-10s %12s execs %8s exec/s  corpus %5s  %s' "$name" "$execs" "$((execs / (seconds > 0 ? seconds : 1)))" \
    "$(find "$work/corpus" -type f | wc -l)" "$result")")
done

echo
echo "target        executions      rate"
printf '%s\n' "${report[@]}"
exit "$failed"
