#!/usr/bin/env bash
# The scanner alone against `cat` on disk images already made (the synthetic
# image that bench_delvescan keeps with LQ_BENCH_KEEP=1, the recovery image,
# a partition copied out of it): rounds that take cat, the fast scan and the
# byte-by-byte scan in turn, so a busy machine slows all of them alike, and
# the median of each. With a second Resources folder (--against DIR) the
# scanner found there runs in the same rounds, so two builds are compared on
# the same bytes at the same moment. Each scan's found lines are checksummed:
# two builds that find the same files print the same checksums.
#
# Usage: bench/delvescan/scan-rounds.sh [--rounds N] [--against RESOURCES] IMAGE...
#   --rounds   rounds per image (default 5)
#   --against  the Resources folder of another build (its Delvescan and Delvelist)
# The images are read once before the rounds, so every run reads the page cache.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
resources="${LQ_BUILD_DIR:-$root/build}/Resources"
rounds=5
against=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "usage: $0 [--rounds N] [--against RESOURCES] IMAGE..." >&2; exit 2 ;;
    *) break ;;
  esac
done
[[ $# -ge 1 ]] || { echo "usage: $0 [--rounds N] [--against RESOURCES] IMAGE..." >&2; exit 2; }
[[ -x $resources/Delvescan ]] || { echo "build first: $resources/Delvescan is missing" >&2; exit 1; }

builds=("$resources")
[[ -n $against ]] && builds+=("$against")
out=$(mktemp -d /tmp/lq-scan-rounds.XXXXXX)
trap 'rm -rf "$out"' EXIT

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One scan of the whole image; its time on stdout, its found lines in $3.
scan() {
  local build=$1 flags=$2 lines=$3 image=$4 bytes started
  bytes=$(stat -c %s "$image")
  started=$(now)
  printf -- '-v -o 0 -l %s -t %s -b 512 -x %s -e disk  -a %s/Delvelist//\n-d %s//\nq\n' \
    "$bytes" "$bytes" "$flags" "$build" "$image" | "$build/Delvescan" | grep '^Delvemark,[0-9]*,filefound,' > "$lines" || true
  since "$started"
}

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start; $rounds rounds."
for image in "$@"; do
  cat "$image" > /dev/null
  rm -f "$out"/*.t
  for ((r = 1; r <= rounds; ++r)); do
    started=$(now)
    cat "$image" > /dev/null
    since "$started" >> "$out/cat.t"; echo >> "$out/cat.t"
    for b in "${!builds[@]}"; do
      for mode in fast bytes; do
        flags=00010
        [[ $mode == bytes ]] && flags=000101
        scan "${builds[$b]}" "$flags" "$out/$b-$mode.lines" "$image" >> "$out/$b-$mode.t"
        echo >> "$out/$b-$mode.t"
      done
    done
  done
  cat_median=$(grep . "$out/cat.t" | median)
  echo
  echo "$image ($(($(stat -c %s "$image") / 1024 / 1024)) MiB): cat median $cat_median s"
  for b in "${!builds[@]}"; do
    for mode in fast bytes; do
      t=$(grep . "$out/$b-$mode.t" | median)
      printf '  %-44s %-6s median %8.3f s  %5.2f x cat  %5d found lines, checksum %s\n' "${builds[$b]}" "$mode" "$t" \
        "$(awk -v a="$t" -v c="$cat_median" 'BEGIN { print a / c }')" "$(wc -l < "$out/$b-$mode.lines")" \
        "$(sha256sum < "$out/$b-$mode.lines" | cut -c1-16)"
    done
  done
done
echo
echo "Load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
