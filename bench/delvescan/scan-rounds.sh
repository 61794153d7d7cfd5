#!/usr/bin/env bash
# The scanner alone against `cat` on disk images already made (the synthetic
# image that bench_delvescan keeps with LQ_BENCH_KEEP=1, the recovery image,
# a partition copied out of it, a block device such as a read-only loop
# device over one): rounds that take cat, the fast scan and the byte-by-byte
# scan in turn, so a busy machine slows all of them alike, and the median of
# each. With a second Resources folder (--against DIR) the scanner found there
# runs in the same rounds, so two builds are compared on the same bytes at the
# same moment. Each scan's found lines are checksummed: two builds that find
# the same files print the same checksums.
#
# Usage: bench/delvescan/scan-rounds.sh [--rounds N] [--against RESOURCES] [--cold] IMAGE...
#   --rounds   rounds per image (default 5)
#   --against  the Resources folder of another build (its Delvescan and Delvelist)
#   --cold     every run starts with the page cache dropped (needs root), as
#              a first scan of a disk does, and `dd bs=1M` runs in the rounds
#              too; each round takes the runs in another order, so none is
#              always the first to meet the disk after the others
# Without --cold the images are read once before the rounds, so every run
# reads the page cache. An image is a file (a link is followed) or a block
# device; anything whose size cannot be told is refused before any run.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
resources="${LQ_BUILD_DIR:-$root/build}/Resources"
rounds=5
against=""
cold=0
usage="usage: $0 [--rounds N] [--against RESOURCES] [--cold] IMAGE..."
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    --) shift; break ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
[[ $# -ge 1 ]] || { echo "$usage" >&2; exit 2; }
[[ -x $resources/Delvescan ]] || { echo "build first: $resources/Delvescan is missing" >&2; exit 1; }
if [[ $cold -eq 1 && ! -w /proc/sys/vm/drop_caches ]]; then
  echo "--cold drops the page cache: run it as root" >&2
  exit 1
fi

# The bytes of an image: a block device's own size, a file's after following
# links; nothing for anything else, or an empty image.
size_of() {
  local image=$1 bytes=""
  if [[ -b $image ]]; then
    bytes=$(blockdev --getsize64 "$image" 2> /dev/null) || bytes=""
  elif [[ -f $image ]]; then
    bytes=$(stat -L -c %s "$image" 2> /dev/null) || bytes=""
  fi
  [[ $bytes =~ ^[0-9]+$ && $bytes -gt 0 ]] && echo "$bytes"
}
declare -A sizes
for image in "$@"; do
  sizes[$image]=$(size_of "$image") || true
  [[ -n ${sizes[$image]} ]] || { echo "cannot tell the size of $image: not a readable, non-empty file or block device" >&2; exit 1; }
done

builds=("$resources")
[[ -n $against ]] && builds+=("$against")
out=$(mktemp -d /tmp/lq-scan-rounds.XXXXXX)
trap 'rm -rf "$out"' EXIT

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.4f", b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
drop() { if [[ $cold -eq 1 ]]; then sync; echo 1 > /proc/sys/vm/drop_caches; fi; }

# One timed run, its time appended to $out/<name>.t: "cat", "dd" or
# "<build>-<mode>" (a scan of the whole image, its found lines in .lines).
run() {
  local name=$1 image=$2 bytes=${sizes[$2]} started
  drop
  case $name in
    cat)
      started=$(now)
      cat "$image" > /dev/null
      ;;
    dd)
      started=$(now)
      dd if="$image" of=/dev/null bs=1M status=none
      ;;
    *)
      local build=${builds[${name%%-*}]} flags=00010
      [[ ${name#*-} == bytes ]] && flags=000101
      printf -- '-v -o 0 -l %s -t %s -b 512 -x %s -e disk  -a %s/Delvelist//\n-d %s//\nq\n' \
        "$bytes" "$bytes" "$flags" "$build" "$image" > "$out/$name.in"
      started=$(now)
      "$build/Delvescan" < "$out/$name.in" > "$out/$name.out"
      ;;
  esac
  since "$started" >> "$out/$name.t"
  echo >> "$out/$name.t"
  [[ -f $out/$name.out ]] && grep '^Delvemark,[0-9]*,filefound,' "$out/$name.out" > "$out/$name.lines" || true
}

echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start; $rounds rounds$(
  [[ $cold -eq 1 ]] && echo ", the page cache dropped before every run")."
names=(cat)
[[ $cold -eq 1 ]] && names+=(dd)
for b in "${!builds[@]}"; do names+=("$b-fast" "$b-bytes"); done
for image in "$@"; do
  [[ $cold -eq 1 ]] || cat "$image" > /dev/null
  rm -f "$out"/*.t "$out"/*.out "$out"/*.lines
  for ((r = 0; r < rounds; ++r)); do
    for ((k = 0; k < ${#names[@]}; ++k)); do
      if [[ $cold -eq 1 ]]; then
        run "${names[$(((k + r) % ${#names[@]}))]}" "$image"
      else
        run "${names[$k]}" "$image"
      fi
    done
  done
  cat_median=$(grep . "$out/cat.t" | median)
  echo
  echo "$image ($((${sizes[$image]} / 1024 / 1024)) MiB): cat median $cat_median s$(
    [[ $cold -eq 1 ]] && echo ", dd bs=1M median $(grep . "$out/dd.t" | median) s")"
  for b in "${!builds[@]}"; do
    for mode in fast bytes; do
      t=$(grep . "$out/$b-$mode.t" | median)
      by_dd=""
      [[ $cold -eq 1 ]] && by_dd=$(awk -v a="$t" -v d="$(grep . "$out/dd.t" | median)" 'BEGIN { printf "  %5.2f x dd", a / d }')
      printf '  %-44s %-6s median %8.3f s  %5.2f x cat%s  %5d found lines, checksum %s\n' "${builds[$b]}" "$mode" "$t" \
        "$(awk -v a="$t" -v c="$cat_median" 'BEGIN { print a / c }')" "$by_dd" "$(wc -l < "$out/$b-$mode.lines")" \
        "$(sha256sum < "$out/$b-$mode.lines" | cut -c1-16)"
    done
  done
done
echo
echo "Load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
