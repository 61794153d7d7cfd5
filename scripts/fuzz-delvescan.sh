#!/usr/bin/env bash
# Fuzzes the scanner's format checks, the scanner's split fast scan against
# an unsplit one, the map tool's volume readers, the saved-results reader, the
# extraction tool's prompt loop and the siblings' loaders with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, each for the given time in
# `jobs` child processes:
# scripts/fuzz-delvescan.sh [seconds] [jobs] [target...]
# Targets: delvescan delvescan_split voidchart saved_results gleanwell
# peekwell titlewright (all when none is named). Installs the build's
# packages and clang when missing; builds into build-fuzz. Every target starts
# from seeds; a finding is kept and the run goes on. Each target's findings
# and log go to build-fuzz/fuzz-findings/<target>; the script lists the
# findings of the run and fails when there are any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${2:-1}
shift $(($# < 2 ? $# : 2))
all_targets=(delvescan delvescan_split voidchart saved_results gleanwell peekwell titlewright)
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
bin=$build/fuzz/bin
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLQ_SANITIZE=ON -DLQ_FUZZ=ON > /dev/null
# The program that writes a target's starting corpus: the scanner's samples,
# one small file of every kind, also start the siblings that read recovered
# files; every other target has its own.
seeds_of() {
  case $1 in
    peekwell | titlewright) echo delvescan ;;
    *) echo "$1" ;;
  esac
}
build_targets=()
for target in "${targets[@]}"; do
  build_targets+=("fuzz_$target" "fuzz_$(seeds_of "$target")_seeds")
done
mapfile -t build_targets < <(printf '%s\n' "${build_targets[@]}" | sort -u)
cmake --build "$build" --target "${build_targets[@]}"

# Known leaks inside libraries count as no finding; undefined behaviour does.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
found=()
for target in "${targets[@]}"; do
  corpus=$build/fuzz-corpus-$target findings=$build/fuzz-findings/$target tmp=$build/fuzz-tmp/$target
  mkdir -p "$corpus" "$findings" "$tmp"
  "$bin/fuzz_$(seeds_of "$target")_seeds" "$corpus"
  if [ "$target" = voidchart ]; then
    # The first sectors of real FAT volumes beside the HFS+ ones: the reader's
    # checks need a boot sector to get past. mkfs.fat sits in /usr/sbin, off
    # an ordinary account's PATH on Debian.
    mkfs_fat=$(PATH=$PATH:/usr/sbin:/sbin command -v mkfs.fat || true)
    if [ -n "$mkfs_fat" ]; then
      for bits in 12 16 32; do
        rm -f "$tmp/seed.img" && truncate -s 40M "$tmp/seed.img"
        "$mkfs_fat" -F "$bits" "$tmp/seed.img" > /dev/null && head -c 16384 "$tmp/seed.img" > "$corpus/fat$bits"
      done
      rm -f "$tmp/seed.img"
    else
      echo "no mkfs.fat: voidchart starts without FAT volumes and may not get past their boot sector" >&2
    fi
  fi
  # The split scan needs room for a few files on each side of the split.
  max_len=16384
  [ "$target" = delvescan_split ] && max_len=65536
  started=$tmp/started
  touch "$started"
  echo "fuzzing $target for $seconds s (log: $findings/fuzz.log)"
  # -fork runs the target in child processes: one that fails leaves its
  # input in the folder it runs in (crash-, leak-, timeout-, oom-...) and the
  # next child goes on. The target's temporary files go below $tmp.
  rc=0
  (cd "$findings" && TMPDIR=$tmp "$bin/fuzz_$target" -fork="$jobs" -ignore_crashes=1 -ignore_ooms=1 \
    -ignore_timeouts=1 -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=4096 \
    -max_len="$max_len" "$corpus" > "$findings/fuzz.log" 2>&1) || rc=$?
  grep -E '^#[0-9]+: ' "$findings/fuzz.log" | tail -n 1 || true
  mapfile -t new < <(find "$findings" -maxdepth 1 -type f -newer "$started" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \) | sort)
  found+=("${new[@]}")
  # It ends with a failing status after findings, too; without any, the log tells why.
  [ $rc -eq 0 ] || [ ${#new[@]} -gt 0 ] || found+=("$findings/fuzz.log (the fuzzer ended with status $rc)")
  rm -rf "$tmp"
done
if [ ${#found[@]} -gt 0 ]; then
  echo "${#found[@]} finding(s): inputs that fail (run the target on one to see how):" >&2
  printf '  %s\n' "${found[@]}" >&2
  exit 1
fi
echo "no findings"
