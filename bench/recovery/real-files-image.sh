#!/usr/bin/env bash
# Builds a disk image of real files, as they lie on a disk after a mistake: a
# FAT32 or ext4 volume (no partition table) filled with a seeded choice of
# this machine's own files (HTML API and manual pages, PNG, gzip, ELF, PDF,
# zip/jar, sound; bench/recovery/real_files.py chooses them), half of them
# deleted again, then more files written into the space they left, which
# overwrites part of them. The FAT32 volume is written with mtools (no mount),
# the ext4 one on a read-write loop mount, as tests/e2e/build-recovery-image.sh
# does.
#
# Usage: real-files-image.sh [--fs fat32|ext4] [--size MiB] [--seed N] [--kinds K,K] IMAGE MANIFEST
#   --fs     the file system (default fat32)
#   --size   size of the volume (default 64 MiB; at least 40)
#   --seed   the choice of files and of the ones deleted (default 1)
#   --kinds  only files of these kinds (html, png, gz, elf, pdf, zip, sound;
#            default all): an image of archives only shows what their
#            remnants cost
#
# The manifest is the one score_recovery.py reads (tab-separated, one file a
# line: partition, name, extension, bytes, sha256, state, "-", sha256 of the
# first 512 bytes), with two more fields: the byte offset where the file lies
# whole on the image ("-" where it does not) and the path it was copied from.
# State: kept; deleted (its bytes still all there); overwritten (deleted, and
# later files took part of its place); fragmented (kept or deleted, it does
# not lie in one piece; the offset is that of its first piece). A first line
# "# image <bytes>".
#
# Needs root for ext4 (the loop mount). Exits 77 with the reason on stderr
# when this machine cannot build the image.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
fs=fat32
size_mib=64
seed=1
kinds=html,png,gz,elf,pdf,zip,sound
while [[ $# -gt 0 ]]; do
  case "$1" in
    --fs) fs=$2; shift 2 ;;
    --size) size_mib=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --kinds) kinds=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [[ $# -ne 2 || ($fs != fat32 && $fs != ext4) ]]; then
  echo "usage: $0 [--fs fat32|ext4] [--size MiB] [--seed N] [--kinds K,K] IMAGE MANIFEST" >&2
  exit 2
fi
image=$1
manifest=$2
[[ $size_mib -ge 40 ]] || { echo "--size must be at least 40 (MiB)" >&2; exit 2; }

cannot() {
  echo "cannot build the real-files image here: $*" >&2
  exit 77
}
need=(python3:python3)
if [[ $fs == fat32 ]]; then
  need+=(mkfs.fat:dosfstools mcopy:mtools mdel:mtools)
else
  [[ $(id -u) -eq 0 ]] || cannot "writing the ext4 volume needs root (a loop mount)"
  [[ -e /dev/loop-control ]] || cannot "this machine has no loop devices"
  grep -qw ext4 /proc/filesystems || cannot "this kernel has no ext4"
  need+=(mkfs.ext4:e2fsprogs mount:mount)
fi
for n in "${need[@]}"; do
  command -v "${n%%:*}" > /dev/null || cannot "${n%%:*} is missing (Debian package ${n##*:})"
done

work=$(mktemp -d)
mnt=""
cleanup() {
  if [[ -n $mnt ]] && mountpoint -q "$mnt"; then umount "$mnt" || umount -l "$mnt"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

helper() { python3 "$root/bench/recovery/real_files.py" "$@"; }

# Most of the volume first, then more than the space left could take: the
# allocator puts the rest where deleted files were.
bytes=$((size_mib * 1024 * 1024))
helper choose --seed "$seed" --kinds "$kinds" --fill $((bytes * 17 / 20)) --later $((bytes / 4)) > "$work/list"
[[ -s $work/list ]] || cannot "no files of the kinds wanted were found"

rm -f "$image"
truncate -s "$bytes" "$image"
# Files of one phase in the order chosen; deleted ones of phase 1 afterwards.
# A file that no longer fits is left out of the list, and not begun (a copy
# cut short by a full volume would leave bytes no manifest line accounts for).
names() { awk -F'\t' -v p="$1" -v s="${2:-}" '$4 == p && (s == "" || $5 == s) { print $1 "\t" $3 }' "$work/list"; }
# Whether a file fits with room to spare (its last cluster, directory and
# extent blocks).
fits() { [[ $(($(stat -c %s "$1") + 256 * 1024)) -le $2 ]]; }
only_written() { # phase
  awk -F'\t' -v p="$1" 'NR == FNR { written[$1] = 1; next } $4 != p || written[$1]' "$work/written" "$work/list" \
    > "$work/list.written"
  mv "$work/list.written" "$work/list"
}
if [[ $fs == fat32 ]]; then
  export MTOOLS_SKIP_CHECK=1
  # Below about 260 MiB FAT32 needs clusters of one sector to have enough of them.
  cluster=()
  [[ $size_mib -lt 300 ]] && cluster=(-s 1)
  mkfs.fat -F 32 "${cluster[@]}" -n LQREAL "$image" > /dev/null
  free_bytes() { mdir -i "$image" ::/ | awk '/bytes free/ { gsub(/[^0-9]/, ""); print }'; }
  put() {
    while IFS=$'\t' read -r name path; do
      if fits "$path" "$(free_bytes)" && mcopy -i "$image" "$path" "::/$name"; then echo "$name"; fi
    done
  }
  # The first files in one go (one mcopy writes them in the order given),
  # under their names on the volume.
  mkdir "$work/stage"
  names 1 | while IFS=$'\t' read -r name path; do ln -s "$path" "$work/stage/$name"; echo "$name"; done > "$work/written"
  names 1 | cut -f1 | sed "s|^|$work/stage/|" | xargs -d '\n' sh -c 'mcopy -i "$0" "$@" ::/' "$image"
  helper locate "$image" "$work/list" 1 > "$work/offsets"
  names 1 deleted | cut -f1 | sed 's|^|::/|' | xargs -d '\n' sh -c 'mdel -i "$0" "$@"' "$image"
  names 2 | put >> "$work/written"
else
  # 4 KiB blocks, as most ext4 volumes have.
  mkfs.ext4 -q -F -b 4096 -L lqreal -E lazy_itable_init=0,lazy_journal_init=0 "$image"
  mnt="$work/mnt"
  mkdir -p "$mnt"
  mount -o loop -t ext4 "$image" "$mnt" || cannot "the ext4 volume could not be mounted"
  put() {
    while IFS=$'\t' read -r name path; do
      if fits "$path" $(($(stat -f -c '%a * %S' "$mnt"))) && cp "$path" "$mnt/$name"; then echo "$name"; fi
    done
    sync -f "$mnt"
  }
  drop() { while IFS=$'\t' read -r name _; do rm "$mnt/$name"; done; sync -f "$mnt"; }
  names 1 | put > "$work/written"
  only_written 1
  helper locate "$image" "$work/list" 1 > "$work/offsets"
  names 1 deleted | drop
  names 2 | put >> "$work/written"
  umount "$mnt"
  mnt=""
fi
only_written 2
helper locate "$image" "$work/list" 2 >> "$work/offsets"
helper manifest "$image" "$work/list" "$work/offsets" > "$manifest"
