#!/usr/bin/env bash
# Fuzzes the scanner's format checks with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/fuzz-delvescan.sh [seconds] [jobs].
# Needs clang; builds into build-fuzz. Findings go to build-fuzz/fuzz-findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
if ! command -v clang++ > /dev/null; then
  echo "clang++ is not installed: no fuzzing" >&2
  exit 1
fi
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLQ_SANITIZE=ON \
  -DLQ_FUZZ=ON > /dev/null
cmake --build "$build" --target fuzz_delvescan fuzz_delvescan_seeds
corpus=$build/fuzz-corpus findings=$build/fuzz-findings
mkdir -p "$corpus" "$findings"
"$build/fuzz/delvescan/fuzz_delvescan_seeds" "$corpus"
cd "$findings"
exec "$build/fuzz/delvescan/fuzz_delvescan" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 \
  -rss_limit_mb=4096 -max_len=16384 -jobs="$jobs" -workers="$jobs" "$corpus"
