#!/usr/bin/env bash
# The scanner against PhotoRec and foremost on images of real files
# (real-files-image.sh: this machine's own files on FAT32 and ext4, half
# deleted, part of those overwritten), scored by sha256 and by where each find
# begins: for the deleted files still whole on the image, how many came back
# exact, with the wrong length, or not at all; finds that began inside a file
# already found (found twice) and finds inside no file (false). Then the
# scanner's time against `cat` on the same images (bench/delvescan/scan-rounds.sh,
# page cache warm), with every core and on one (taskset -c 0).
#
# Usage (as root for ext4): bench/recovery/real-files-bench.sh [options]
#   --seeds "1 2"      seeds of the images (default "1 2")
#   --fs "fat32 ext4"  file systems (default both)
#   --size MiB         size of each volume (default 64)
#   --kinds K,K        only files of these kinds on the images (real-files-image.sh)
#   --rounds N         timing rounds (default 5; 0 leaves the timing out)
#   --against DIR      the Resources folder of another build: its scanner is
#                      scored and timed beside this one
#   --no-carvers       leave PhotoRec and foremost out
#   --work DIR         folder for the images and outputs (default: a new one in
#                      /tmp, removed afterwards); an image already there with its
#                      manifest is used again, so a hunt can rerun quickly
#   --missing          list each deleted file that did not come back exact
# The carvers are installed with apt-get when missing (for the comparison only).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LQ_BUILD_DIR:-$root/build}
resources="$build/Resources"
seeds="1 2"
systems="fat32 ext4"
size_mib=64
kinds=""
rounds=5
against=""
carvers=1
work=""
missing=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seeds) seeds=$2; shift 2 ;;
    --fs) systems=$2; shift 2 ;;
    --size) size_mib=$2; shift 2 ;;
    --kinds) kinds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --against) against=$2; shift 2 ;;
    --no-carvers) carvers=0; shift ;;
    --work) work=$2; shift 2 ;;
    --missing) missing=--missing; shift ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
[[ -x $resources/Delvescan ]] || { echo "build first: $resources/Delvescan is missing" >&2; exit 1; }
[[ -z $against || -x $against/Delvescan ]] || { echo "no Delvescan in $against" >&2; exit 1; }
. "$root/bench/recovery/runs.sh"
[[ $carvers -eq 0 ]] || ensure_carvers

made_work=0
if [[ -z $work ]]; then
  work=$(mktemp -d /tmp/lq-real-files.XXXXXX)
  made_work=1
fi
mkdir -p "$work"
cleanup() { if [[ $made_work -eq 1 ]]; then rm -rf "$work"; fi; }
trap cleanup EXIT
trap "exit 130" INT TERM HUP

score() { python3 "$root/bench/recovery/score_recovery.py" "$@"; }
# One table row from a score line: exact / wrong length / missed of the
# deleted files, found twice, false, remnants.
row() { # label score-line
  local label=$1 pair
  declare -A c=()
  for pair in $2; do c[${pair%%=*}]=${pair#*=}; done
  printf '  %-26s %9s %7s %7s %7s %7s %9s\n' "$label" "${c[deleted_exact]}/${c[deleted]}" "${c[deleted_wrong]:-?}" \
    "${c[deleted_missed]:-?}" "${c[found_twice]:-?}" "${c[false_finds]}" "${c[remnants]:-?}"
}

images=()
for seed in $seeds; do
  for fs in $systems; do
    name="$fs-$seed-${size_mib}M${kinds:+-${kinds//,/-}}"
    image="$work/$name.img"
    manifest="$work/$name.tsv"
    if [[ ! -s $image || ! -s $manifest ]]; then
      echo "building $image..." >&2
      "$root/bench/recovery/real-files-image.sh" --fs "$fs" --size "$size_mib" --seed "$seed" ${kinds:+--kinds "$kinds"} \
        "$image" "$manifest"
    fi
    images+=("$image")
    bytes=$(stat -c %s "$image")
    out="$work/$name"
    rm -rf "$out" && mkdir -p "$out"
    echo
    printf '%s seed %s%s: %d MiB, %d files, %d deleted whole, %d deleted and overwritten in part\n' "$fs" "$seed" "${kinds:+ (${kinds})}" \
      $((bytes / 1024 / 1024)) "$(grep -vc '^#' "$manifest")" "$(grep -c $'\tdeleted\t' "$manifest" || true)" \
      "$(grep -c $'\toverwritten\t' "$manifest" || true)"
    printf '  %-26s %9s %7s %7s %7s %7s %9s\n' "" "exact" "wrong" "missed" "twice" "false" "remnants"
    builds=("$resources")
    [[ -n $against ]] && builds+=("$against")
    for b in "${!builds[@]}"; do
      for mode in fast bytes; do
        lines="$out/delvescan-$b-$mode.txt"
        run_scanner "${builds[$b]}" "$image" "$bytes" "$mode" "$lines"
        label="Delvescan $mode"
        [[ $b -gt 0 ]] && label="Delvescan $mode (against)"
        row "$label" "$(score "$manifest" --ranges "$image" "$lines" | head -1)"
        [[ -z $missing ]] || score "$manifest" --ranges "$image" "$lines" --missing | tail -n +2 | sed 's/^/    /'
      done
    done
    if [[ $carvers -eq 1 ]]; then
      run_photorec "$image" "$out/photorec"
      row "PhotoRec" "$(score "$manifest" --folder "$out/photorec" | head -1)"
      run_foremost "$image" "$out/foremost"
      row "foremost" "$(score "$manifest" --folder "$out/foremost" | head -1)"
    fi
  done
done
echo
echo "exact / wrong / missed: the deleted files still whole on the image, by the first find that began inside"
echo "each; twice: finds that began inside a file an earlier find began inside; false: finds inside no file;"
echo "remnants: first finds inside files overwritten in part or lying in pieces. $([[ $carvers -eq 1 ]] && carver_versions)."

if [[ $rounds -gt 0 ]]; then
  rounds_args=(--rounds "$rounds")
  [[ -n $against ]] && rounds_args+=(--against "$against")
  echo
  echo "Time against cat, every core:"
  LQ_BUILD_DIR=$build "$root/bench/delvescan/scan-rounds.sh" "${rounds_args[@]}" "${images[@]}"
  echo
  echo "Time against cat, one core (taskset -c 0):"
  LQ_BUILD_DIR=$build taskset -c 0 "$root/bench/delvescan/scan-rounds.sh" "${rounds_args[@]}" "${images[@]}"
fi
