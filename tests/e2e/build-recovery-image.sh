#!/usr/bin/env bash
# Builds a disk image to recover files from, the way a user's disk looks after
# a mistake: an MBR with a FAT32 and an ext4 partition, each filled with real
# files made by real programs (pictures, PDF, OpenDocument, archives, audio,
# SQLite, HTML), and about half of those files deleted again (mdel on the
# FAT32 volume, which needs no mount; rm on a read-write mount of the ext4
# volume, which is then unmounted).
#
# Usage: build-recovery-image.sh [--size MiB] [--sets N] [--scale K] IMAGE MANIFEST
#   --size   size of the image (default 96 MiB; at least 64)
#   --sets   groups of files per partition (default 1); each group holds one
#            kept and one deleted file of every kind
#   --scale  size factor of the pictures, sounds and documents (default 1)
#
# The manifest is tab-separated, one file a line:
#   partition  path  extension  bytes  sha256  state(kept|deleted)  name-hint  head-sha256
# name-hint is text the file's own metadata carries (a title, a camera), which
# a renamed copy should show in its name, or "-"; head-sha256 is the sha256 of
# the file's first 512 bytes (a copy cut short or run long still has them). Lines starting with "#" give
# the geometry: "# image <bytes>", "# partition <n> <fs> <offset> <bytes>".
#
# Needs root (the ext4 volume is mounted through a loop device). Exits 77
# with the reason on stderr when this machine cannot build the image.
set -euo pipefail

size_mib=96
sets=1
scale=1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --size) size_mib=$2; shift 2 ;;
    --sets) sets=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [[ $# -ne 2 ]]; then
  echo "usage: $0 [--size MiB] [--sets N] [--scale K] IMAGE MANIFEST" >&2
  exit 2
fi
image=$1
manifest=$2

cannot() {
  echo "cannot build the recovery image here: $*" >&2
  exit 77
}

[[ $(id -u) -eq 0 ]] || cannot "mounting the ext4 volume needs root"
[[ -e /dev/loop-control ]] || cannot "this machine has no loop devices"
grep -qw ext4 /proc/filesystems || cannot "this kernel has no ext4"
# program:package, for the message that names what to install
for need in sfdisk:fdisk mkfs.fat:dosfstools mkfs.ext4:e2fsprogs mcopy:mtools mdel:mtools mmd:mtools \
  losetup:mount mount:mount ppmpat:netpbm pnmtojpeg:netpbm pnmtopng:netpbm pamtogif:netpbm pnmquant:netpbm \
  pnmtotiff:netpbm ppmtobmp:netpbm exiv2:exiv2 groff:groff lowdown:lowdown xml2odf:python-odf-tools \
  csv2ods:python-odf-tools zip:zip 7zz:7zip tar:tar gzip:gzip sox:sox flac:flac sqlite3:sqlite3 \
  sha256sum:coreutils; do
  command -v "${need%%:*}" > /dev/null || cannot "${need%%:*} is missing (Debian package ${need##*:})"
done
[[ $size_mib -ge 64 ]] || { echo "--size must be at least 64 (MiB)" >&2; exit 2; }

work=$(mktemp -d)
mnt=""
cleanup() {
  if [[ -n $mnt ]] && mountpoint -q "$mnt"; then umount "$mnt" || umount -l "$mnt"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP

# Geometry: the FAT32 partition takes 3/5 of the disk from 1 MiB on, ext4 the rest.
mib=$((1024 * 1024))
fat_offset=$mib
fat_bytes=$(((size_mib - 1) * 3 / 5 * mib))
ext_offset=$((fat_offset + fat_bytes))
ext_bytes=$((size_mib * mib - ext_offset))

rm -f "$image"
truncate -s "${size_mib}M" "$image"
printf 'label: dos\nstart=%d, size=%d, type=c\nstart=%d, size=%d, type=83\n' \
  $((fat_offset / 512)) $((fat_bytes / 512)) $((ext_offset / 512)) $((ext_bytes / 512)) | sfdisk -q "$image"
# Below about 260 MiB FAT32 needs clusters of one sector to have enough of them.
fat_cluster=()
if [[ $fat_bytes -lt $((300 * mib)) ]]; then fat_cluster=(-s 1); fi
mkfs.fat -F 32 "${fat_cluster[@]}" --offset $((fat_offset / 512)) -n LQFAT "$image" $((fat_bytes / 1024)) 2>&1 |
  { grep -v -e "block count mismatch" -e "^mkfs.fat [0-9]" || true; } >&2
# 4 KiB blocks, as most ext4 volumes have (with 1 KiB blocks a file over 2 MiB is split).
mkfs.ext4 -q -F -b 4096 -L lqext -E offset=$ext_offset,lazy_itable_init=0,lazy_journal_init=0 "$image" $((ext_bytes / 1024))k

export MTOOLS_SKIP_CHECK=1
fat="$image@@$fat_offset"

titles=("Harbour Lights" "Evening Tide" "Quay Ledger" "Lantern Walk" "Salt Road" "North Pier" "Tallow Yard" "Rope Walk")

# Words for documents and archives, different for every file.
text_for() { # seed lines
  local seed=$1 lines=$2
  awk -v s="$seed" -v n="$lines" 'BEGIN { srand(s); split("quay lantern tide harbour salt rope ledger pier tallow walk road light evening north cargo crane", w, " ");
    for (i = 1; i <= n; i++) { line = "Line " i " of " s ":"; for (j = 0; j < 12; j++) line = line " " w[int(rand() * 16) + 1]; print line } }'
}

# Makes one file of the given kind in the current folder; prints
# "<file name><TAB><name hint>".
make_file() { # kind seed title
  local kind=$1 seed=$2 title=$3 w=$((320 * scale + seed % 17)) h=$((240 * scale + seed % 13))
  local secs=$((scale + seed % 2))
  case "$kind" in
    jpg)
      ppmpat -camo -randomseed="$seed" "$w" "$h" | pnmtojpeg -quality=92 > f.jpg
      exiv2 -M"set Exif.Image.Model Ascii Quaycam $seed" \
        -M"set Exif.Photo.DateTimeOriginal Ascii 2024:05:$((10 + seed % 18)) 10:20:$((10 + seed % 50))" f.jpg
      printf 'f.jpg\tQuaycam %s\n' "$seed" ;;
    png) ppmpat -poles -randomseed="$seed" "$w" "$h" | pnmtopng > f.png; printf 'f.png\t-\n' ;;
    gif) ppmpat -squig -randomseed="$seed" "$w" "$h" | pnmquant 256 2> /dev/null | pamtogif 2> /dev/null > f.gif
      printf 'f.gif\t-\n' ;;
    tif) ppmpat -camo -randomseed="$seed" "$w" "$h" | pnmtotiff 2> /dev/null > f.tif; printf 'f.tif\t-\n' ;;
    bmp) ppmpat -madras -randomseed="$seed" "$w" "$h" | ppmtobmp 2> /dev/null > f.bmp; printf 'f.bmp\t-\n' ;;
    pdf)
      { printf '.pdfinfo /Title "%s"\n.TL\n%s\n.PP\n' "$title" "$title"; text_for "$seed" $((40 * scale)); } |
        groff -Tpdf -ms > f.pdf
      printf 'f.pdf\t%s\n' "$title" ;;
    odt)
      {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n'
        printf '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        printf 'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" '
        printf 'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">\n'
        printf '<office:meta><dc:title>%s</dc:title></office:meta>\n<office:body><office:text>\n' "$title"
        text_for "$seed" $((30 * scale)) | sed 's|.*|<text:p>&</text:p>|'
        printf '</office:text></office:body></office:document>\n'
      } > f.fodt
      xml2odf -o f.odt f.fodt
      printf 'f.odt\t%s\n' "$title" ;;
    ods) text_for "$seed" $((50 * scale)) | tr ' ' ',' > f.csv; csv2ods -c utf-8 -i f.csv -o f.ods; printf 'f.ods\t-\n' ;;
    zip) text_for "$seed" $((200 * scale)) > notes.txt; zip -q -9 f.zip notes.txt; printf 'f.zip\t-\n' ;;
    7z) text_for "$seed" $((200 * scale)) > list.txt; 7zz a -bd -bso0 f.7z list.txt; printf 'f.7z\t-\n' ;;
    gz) mkdir -p box; text_for "$seed" $((100 * scale)) > box/a.txt; text_for $((seed + 1)) 50 > box/b.txt
      tar czf f.tar.gz box; printf 'f.tar.gz\t-\n' ;;
    # sox -R: the same noise for the same command, so every run makes the same sound files.
    wav) sox -R -n -r 44100 -c 2 -b 16 f.wav synth "$secs" sine $((300 + seed % 97 * 7)) sine $((500 + seed % 89))
      printf 'f.wav\t-\n' ;;
    flac) sox -R -n -r 44100 -c 2 -b 16 s.wav synth "$secs" pinknoise synth "$secs" sine mix $((200 + seed % 500)) vol 0.5
      flac -s -f --tag=TITLE="$title" --tag=ARTIST="Quay Choir" -o f.flac s.wav
      printf 'f.flac\tQuay Choir - %s\n' "$title" ;;
    ogg) sox -R -n --comment "TITLE=$title" -r 44100 -c 2 f.ogg synth "$secs" brownnoise synth "$secs" sine mix $((200 + seed % 500))
      printf 'f.ogg\t%s\n' "$title" ;;
    sqlite)
      sqlite3 f.sqlite "create table cargo(id integer primary key, what text, weight real);
        with recursive n(i) as (select 1 union all select i + 1 from n where i < $((300 * scale)))
        insert into cargo(what, weight) select 'crate ' || i || ' of $seed', i * $seed / 7.0 from n;"
      printf 'f.sqlite\t-\n' ;;
    html) { printf 'title: %s\n\n# %s\n\n' "$title" "$title"; text_for "$seed" $((20 * scale)); } | lowdown -s -Thtml > f.html
      printf 'f.html\t%s\n' "$title" ;;
  esac
}

kinds=(jpg png gif tif bmp pdf odt ods zip 7z gz wav flac ogg sqlite html)

# Makes the files of one group under $work/<part>/set<n>/ and notes them, in
# the order they are to be written, in $work/<part>.list.<n> as
# "<relative path><TAB><extension><TAB><state><TAB><hint>".
stage_set() { # part set first-seed
  local part=$1 set=$2 seed=$3 k state made name hint ext
  local make="$work/make.$part.$set" list="$work/$part.list.$set"
  mkdir -p "$work/$part/set$set"
  : > "$list"
  for k in "${kinds[@]}"; do
    for state in kept deleted; do
      seed=$((seed + 1))
      rm -rf "$make" && mkdir "$make"
      made=$(cd "$make" && make_file "$k" "$seed" "${titles[$((seed % ${#titles[@]}))]} $seed")
      name=${made%%$'\t'*}
      hint=${made#*$'\t'}
      ext=${name#f.}
      mv "$make/$name" "$work/$part/set$set/$k-$seed-$state.$ext"
      printf 'set%d/%s\t%s\t%s\t%s\n' "$set" "$k-$seed-$state.$ext" "$ext" "$state" "$hint" >> "$list"
    done
  done
  rm -rf "$make"
}

# The groups are made side by side; the list of a partition keeps their order.
stage_partition() { # part first-seed
  local part=$1 seed=$2 set jobs=0
  for ((set = 0; set < sets; set++)); do
    stage_set "$part" "$set" $((seed + set * 100)) &
    if ((++jobs >= $(nproc))); then wait -n; jobs=$((jobs - 1)); fi
  done
  wait
  for ((set = 0; set < sets; set++)); do
    [[ -s "$work/$part.list.$set" ]] || { echo "making the files of $part set $set failed" >&2; exit 1; }
    cat "$work/$part.list.$set"
  done > "$work/$part.list"
}

stage_partition fat32 100000 &
stage_partition ext4 500000 &
wait -n && wait -n || exit 1

# FAT32: copy in order (a fresh volume, so every file is contiguous), then
# delete. One mcopy a group writes its files in the order given.
for ((set = 0; set < sets; set++)); do
  mmd -i "$fat" "::/set$set"
  group=()
  gone=()
  while IFS=$'\t' read -r path _ state _; do
    group+=("$work/fat32/$path")
    if [[ $state == deleted ]]; then gone+=("::/$path"); fi
  done < "$work/fat32.list.$set"
  mcopy -i "$fat" "${group[@]}" "::/set$set/"
  mdel -i "$fat" "${gone[@]}"
done

# ext4: copy, write it all out, then delete on the mounted volume and unmount.
mnt="$work/mnt"
mkdir -p "$mnt"
mount -o loop,offset=$ext_offset,sizelimit=$ext_bytes -t ext4 "$image" "$mnt" ||
  cannot "the ext4 volume of the image could not be mounted"
while IFS=$'\t' read -r path _ _ _; do
  mkdir -p "$mnt/${path%/*}"
  cp "$work/ext4/$path" "$mnt/$path"
done < "$work/ext4.list"
sync -f "$mnt"
while IFS=$'\t' read -r path _ state _; do
  if [[ $state == deleted ]]; then rm "$mnt/$path"; fi
done < "$work/ext4.list"
sync -f "$mnt"
umount "$mnt"
mnt=""

{
  printf '# image %d\n' $((size_mib * mib))
  printf '# partition 1 fat32 %d %d\n' "$fat_offset" "$fat_bytes"
  printf '# partition 2 ext4 %d %d\n' "$ext_offset" "$ext_bytes"
  for part in fat32 ext4; do
    while IFS=$'\t' read -r path ext state hint; do
      file="$work/$part/$path"
      printf '%s\t%s\t%s\t%d\t%s\t%s\t%s\t%s\n' "$part" "$path" "$ext" "$(stat -c %s "$file")" \
        "$(sha256sum < "$file" | cut -d' ' -f1)" "$state" "$hint" "$(head -c 512 "$file" | sha256sum | cut -d' ' -f1)"
    done < "$work/$part.list"
  done
} > "$manifest"
