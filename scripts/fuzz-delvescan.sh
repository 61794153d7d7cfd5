#!/usr/bin/env bash
# Fuzzes the scanner's format checks, the map tool's volume readers, the
# saved-results reader and the siblings' loaders with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, each for the given time:
# scripts/fuzz-delvescan.sh [seconds] [jobs] [target...]
# Targets: delvescan voidchart saved_results peekwell titlewright (all when
# none is named). Installs the build's packages and clang when missing; builds
# into build-fuzz. Each target's findings and logs go to
# build-fuzz/fuzz-findings/<target>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
shift $(($# < 2 ? $# : 2))
all_targets=(delvescan voidchart saved_results peekwell titlewright)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  case " ${all_targets[*]} " in
    *" $target "*) ;;
    *)
      echo "no fuzz target \"$target\"; the targets are: ${all_targets[*]}" >&2
      exit 2
      ;;
  esac
done

# The targets link the project's own libraries, so they need what the normal build needs.
"$root/scripts/install-deps.sh"

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
# The clang that apt's own "clang" package stands for (clang-14 on Debian 12),
# so the libFuzzer runtime installed below is the one that matches it.
apt_clang_major() {
  apt-cache depends clang 2> /dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1
}
major=$(apt_clang_major)
if [ -z "$major" ]; then
  $sudo_cmd apt-get update -qq
  major=$(apt_clang_major)
fi
if [ -z "$major" ]; then
  echo "apt offers no clang package: no fuzzing" >&2
  exit 1
fi
export CC=clang-$major CXX=clang++-$major
fuzzer_links() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    "$CXX" -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2> /dev/null
}
# The symbolizer names the functions in a finding's stack; without it the
# stack is bare addresses.
symbolizer=/usr/lib/llvm-$major/bin/llvm-symbolizer
if ! command -v "$CXX" > /dev/null || ! fuzzer_links || [ ! -x "$symbolizer" ]; then
  $sudo_cmd apt-get update -qq
  # Debian leaves the sanitizer and libFuzzer runtimes to a recommended
  # package; before clang 15 they came with the common headers.
  runtime=libclang-rt-$major-dev
  apt-cache show "$runtime" > /dev/null 2>&1 || runtime=libclang-common-$major-dev
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "clang-$major" "$runtime" "llvm-$major"
  if ! fuzzer_links; then
    echo "$CXX cannot link a libFuzzer target: no fuzzing" >&2
    exit 1
  fi
fi
export ASAN_SYMBOLIZER_PATH=$symbolizer

build=$root/build-fuzz
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLQ_SANITIZE=ON -DLQ_FUZZ=ON > /dev/null
build_targets=()
for target in "${targets[@]}"; do
  build_targets+=("fuzz_$target")
done
# The scanner's samples, one small file of every kind, start the corpora of
# the scanner and of the siblings that read recovered files.
seeded=(delvescan peekwell titlewright)
build_targets+=(fuzz_delvescan_seeds)
cmake --build "$build" --target "${build_targets[@]}"

# Known leaks inside libraries count as no finding; undefined behaviour does.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
status=0
for target in "${targets[@]}"; do
  corpus=$build/fuzz-corpus-$target findings=$build/fuzz-findings/$target
  mkdir -p "$corpus" "$findings"
  case " ${seeded[*]} " in
    *" $target "*) "$build/fuzz/delvescan/fuzz_delvescan_seeds" "$corpus" ;;
  esac
  case $target in
    voidchart)
      # The first sectors of real FAT volumes: the reader's checks need a boot
      # sector to get past. mkfs.fat sits in /usr/sbin, off an ordinary
      # account's PATH on Debian.
      mkfs_fat=$(PATH=$PATH:/usr/sbin:/sbin command -v mkfs.fat || true)
      if [ -n "$mkfs_fat" ]; then
        for bits in 12 16 32; do
          rm -f "$build/seed.img" && truncate -s 40M "$build/seed.img"
          "$mkfs_fat" -F "$bits" "$build/seed.img" > /dev/null && head -c 16384 "$build/seed.img" > "$corpus/fat$bits"
        done
        rm -f "$build/seed.img"
      else
        echo "no mkfs.fat: voidchart starts without FAT volumes and may not get past their boot sector" >&2
      fi
      ;;
  esac
  binary=$build/fuzz/tools/fuzz_$target
  [ "$target" = delvescan ] && binary=$build/fuzz/delvescan/fuzz_$target
  # Workers write fuzz-<n>.log into the folder they start in.
  (cd "$findings" && "$binary" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=4096 \
    -max_len=16384 -jobs="$jobs" -workers="$jobs" "$corpus") || status=1
done
exit $status
