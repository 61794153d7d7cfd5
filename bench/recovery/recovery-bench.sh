#!/usr/bin/env bash
# Side by side, on one disk image with deleted files (built by
# tests/e2e/build-recovery-image.sh and attached read-only as a loop device):
# the read limit, the scanner alone, the application's scan, and two free
# carvers from Debian (PhotoRec, which looks for files at sector starts, and
# foremost, which looks at every byte). For each: the time, the deleted files
# that came back byte for byte, every file of the image that came back byte
# for byte, files found with the wrong length and false finds.
#
# Usage (as root): bench/recovery/recovery-bench.sh [--size MiB] [--sets N] [--scale K] [--work DIR] [--keep]
#   defaults: a 1024 MiB image, 24 groups of files per partition at scale 3
#   --work   folder for the image and the outputs (default: a new one in /tmp);
#            a run replaces the outputs of an earlier run there
#   --keep   leave the image, manifest and outputs behind (a folder given with
#            --work that existed before is never removed, only what the run made)
# The carvers are installed with apt-get when missing; they are only for this
# benchmark. Every run reads the loop device from the page cache (the image
# is read once before the first run), so the figures compare the programs,
# not the disk.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LQ_BUILD_DIR:-$root/build}
size_mib=1024
sets=24
scale=3
work=""
keep=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --size) size_mib=$2; shift 2 ;;
    --sets) sets=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--size MiB] [--sets N] [--scale K] [--work DIR] [--keep]" >&2; exit 2 ;;
  esac
done

[[ $(id -u) -eq 0 ]] || { echo "run it as root: it attaches a loop device" >&2; exit 1; }
resources="$build/Resources/"
[[ -x $resources/Delvescan ]] || { echo "build first: $resources/Delvescan is missing" >&2; exit 1; }
. "$root/bench/recovery/runs.sh"
ensure_carvers

made_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/lq-recovery-bench.XXXXXX)
  made_work=1
elif [[ ! -d $work ]]; then
  mkdir -p "$work"
  made_work=1
fi
image="$work/disk.img"
manifest="$work/manifest.tsv"
# What a run writes into the work folder; an earlier run's copies are removed
# first (foremost refuses an output folder that is not empty, and PhotoRec
# would add its files to the earlier ones).
outputs=("$image" "$manifest" "$work"/delvescan-*.txt "$work"/app-*.txt "$work/photorec" "$work/foremost")
rm -rf "${outputs[@]}"
loop=""
cleanup() {
  if [[ -n $loop ]]; then losetup -d "$loop" || true; fi
  if [[ $keep -eq 1 ]]; then
    echo "kept $work"
  elif [[ $made_work -eq 1 ]]; then
    rm -rf "$work"
  else
    rm -rf "$image" "$manifest" "$work"/delvescan-*.txt "$work"/app-*.txt "$work/photorec" "$work/foremost"
  fi
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

score() { python3 "$root/bench/recovery/score_recovery.py" "$manifest" "$@"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }

echo "building a ${size_mib} MiB image ($sets groups of files a partition, scale $scale)..."
started=$(now)
"$root/tests/e2e/build-recovery-image.sh" --size "$size_mib" --sets "$sets" --scale "$scale" "$image" "$manifest"
printf 'image built in %.0f s: %d files, %d of them deleted, %d MB of files\n' "$(since "$started")" \
  "$(grep -vc '^#' "$manifest")" "$(grep -c $'\tdeleted\t' "$manifest")" \
  "$(awk -F'\t' '!/^#/ { s += $4 } END { print int(s / 1e6) }' "$manifest")"

loop=$(losetup -r -f --show "$image")
bytes=$(blockdev --getsize64 "$loop")
cat "$loop" > /dev/null # into the page cache, for every run alike

rows=()
checksums=()
# row label mode seconds score-line
add_row() { rows+=("$1"$'\t'"$2"$'\t'"$3"$'\t'"$4"); }

# The read limit.
started=$(now)
cat "$loop" > /dev/null
add_row "cat (read limit)" "whole device" "$(since "$started")" ""

# The scanner alone, given the lines the application's entire-device scan
# gives it for an unmounted disk (run_scanner).
for mode in fast bytes; do
  out="$work/delvescan-$mode.txt"
  started=$(now)
  run_scanner "$resources" "$loop" "$bytes" "$mode" "$out"
  seconds=$(since "$started")
  label="Delvescan block by block"
  [[ $mode == bytes ]] && label="Delvescan byte by byte"
  add_row "$label" "whole device" "$seconds" "$(score --ranges "$image" "$out")"
  # Two builds that find the same files print the same checksum.
  checksums+=("$label: $(grep -c '^Delvemark,[0-9]*,filefound,' "$out") found lines, checksum $(grep \
    '^Delvemark,[0-9]*,filefound,' "$out" | sha256sum | cut -c1-16)")
done

# The application's own entire-device scans, driven in-process (its scan
# window, privileged shell and tools); scored from its records as above.
if [[ -x $build/bench/recovery/bench_recovery_app ]]; then
  for mode in fast bytes; do
    out="$work/app-$mode.txt"
    line=$(LQ_RESOURCES_DIR="$resources" LQ_HOSTTOOLS_DIR="$build/hosttools-bin" QT_QPA_PLATFORM=offscreen \
      "$build/bench/recovery/bench_recovery_app" "$loop" "$mode" "$out" | tail -1)
    label="Lanternquay block by block"
    [[ $mode == bytes ]] && label="Lanternquay byte by byte"
    add_row "$label" "whole device" "${line#seconds=}" "$(score --ranges "$image" "$out")"
  done
else
  echo "bench_recovery_app is not built: the application's rows are left out" >&2
fi

# PhotoRec: file starts at sector boundaries, whole disk as one area.
started=$(now)
run_photorec "$loop" "$work/photorec"
add_row "PhotoRec $(dpkg-query -W -f='${Version}' testdisk)" "sector starts" "$(since "$started")" \
  "$(score --folder "$work/photorec")"

# foremost: every byte, every format it knows.
started=$(now)
run_foremost "$loop" "$work/foremost"
add_row "foremost $(dpkg-query -W -f='${Version}' foremost)" "every byte" "$(since "$started")" \
  "$(score --folder "$work/foremost")"

deleted=$(grep -c $'\tdeleted\t' "$manifest")
files=$(grep -vc '^#' "$manifest")
echo
echo "Image: $((bytes / 1024 / 1024)) MiB (MBR, FAT32 + ext4), $files files of 16 kinds, $deleted deleted."
echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end of the runs."
printf '%-32s %-24s %8s %8s %14s %14s %7s %7s\n' "program" "reads" "time s" "MB/s" "deleted exact" "all exact" \
  "wrong" "false"
for row in "${rows[@]}"; do
  IFS=$'\t' read -r label mode seconds counts <<< "$row"
  rate=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN { printf "%.0f", b / 1e6 / s }')
  if [[ -z $counts ]]; then
    printf '%-32s %-24s %8.2f %8s %14s %14s %7s %7s\n' "$label" "$mode" "$seconds" "$rate" "-" "-" "-" "-"
    continue
  fi
  declare -A c=()
  for pair in $counts; do c[${pair%%=*}]=${pair#*=}; done
  printf '%-32s %-24s %8.2f %8s %14s %14s %7s %7s\n' "$label" "$mode" "$seconds" "$rate" \
    "${c[deleted_exact]}/${c[deleted]}" "${c[all_exact]}/${c[files]}" "${c[wrong_length]}" "${c[false_finds]}"
done
echo
printf '%s\n' "${checksums[@]}"
echo
echo "deleted exact: deleted files recovered byte for byte; all exact: every file of the image (kept ones too,"
echo "since every program here reads the whole device); wrong: files that begin like one of the image's files"
echo "but end elsewhere; false: files that match none. The scanner's own rows take its found-file lines and"
echo "read each range from the image; the other rows score the files the program wrote."
