#!/usr/bin/env bash
# Fuzzes the scanner's format checks with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/fuzz-delvescan.sh [seconds] [jobs].
# Needs clang; builds into build-fuzz. Findings go to build-fuzz/fuzz-findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
# clang and its libFuzzer runtime (Debian leaves the runtime to a recommended
# package) are installed when missing, as scripts/install-deps.sh does.
fuzzer_links() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2> /dev/null
}
if ! command -v clang++ > /dev/null || ! fuzzer_links; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends clang
  major=$(clang++ -dumpversion | cut -d. -f1)
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "libclang-rt-$major-dev"
  if ! fuzzer_links; then
    echo "clang++ cannot link a libFuzzer target: no fuzzing" >&2
    exit 1
  fi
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
