#!/usr/bin/env bash
# Fuzzes the scanner's format checks, the map tool's volume readers, the
# saved-results reader and the siblings' loaders with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, each for the given time:
# scripts/fuzz-delvescan.sh [seconds] [jobs].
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
cmake --build "$build" --target fuzz_delvescan fuzz_delvescan_seeds fuzz_voidchart fuzz_saved_results fuzz_peekwell \
  fuzz_titlewright
corpus=$build/fuzz-corpus findings=$build/fuzz-findings
mkdir -p "$corpus" "$findings"
"$build/fuzz/delvescan/fuzz_delvescan_seeds" "$corpus"
cd "$findings"
status=0
"$build/fuzz/delvescan/fuzz_delvescan" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 \
  -rss_limit_mb=4096 -max_len=16384 -jobs="$jobs" -workers="$jobs" "$corpus" || status=1
# The map tool's FAT and HFS+ readers, the saved-results reader and the
# siblings' loaders, each as long again, each with a corpus of its own.
mkdir -p "$build/fuzz-corpus-voidchart"
if command -v mkfs.fat > /dev/null; then
  # The first sectors of real FAT volumes: the reader's checks need a boot sector to get past.
  for bits in 12 16 32; do
    rm -f "$build/seed.img" && truncate -s 40M "$build/seed.img"
    mkfs.fat -F "$bits" "$build/seed.img" > /dev/null && head -c 16384 "$build/seed.img" > "$build/fuzz-corpus-voidchart/fat$bits"
  done
  rm -f "$build/seed.img"
fi
for target in voidchart saved_results peekwell titlewright; do
  mkdir -p "$build/fuzz-corpus-$target"
  "$build/fuzz/tools/fuzz_$target" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=4096 \
    -max_len=16384 -jobs="$jobs" -workers="$jobs" "$build/fuzz-corpus-$target" || status=1
done
exit $status
