# How the recovery benchmarks run each program on a device (a loop device or
# an image file); sourced by recovery-bench.sh and real-files-bench.sh.

# Installs the two free carvers with apt-get where they are missing; they are
# only for the comparison, no test needs them.
ensure_carvers() {
  local peer
  for peer in photorec:testdisk foremost:foremost; do
    if ! command -v "${peer%%:*}" > /dev/null; then
      echo "installing ${peer##*:} for the comparison"
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${peer##*:}" > /dev/null
    fi
  done
}

# The scanner alone, given the lines the application's entire-device scan
# gives it for an unmounted disk: 512-byte blocks, the format categories of
# every scan window, media kind "disk " (two blanks); its output in OUT.
run_scanner() { # RESOURCES DEVICE BYTES fast|bytes OUT
  local resources=$1 device=$2 bytes=$3 mode=$4 out=$5 flags=00010
  [[ $mode == bytes ]] && flags=000101
  printf -- '-v -o 0 -l %s -t %s -b 512 -x %s -e disk  -a %s/Delvelist//\n-d %s//\nq\n' \
    "$bytes" "$bytes" "$flags" "$resources" "$device" | "$resources/Delvescan" > "$out"
}

# PhotoRec: file starts at sector boundaries, the whole device as one area;
# its files and its report.xml (where each file began) under OUT.
run_photorec() { # DEVICE OUT
  mkdir -p "$2"
  (cd "$2" && photorec /log /d "$2/recup" /cmd "$1" partition_none,fileopt,everything,enable,search > /dev/null 2>&1)
}

# foremost: every byte, every format it knows; its audit.txt says where each
# file began. OUT must not exist yet or be empty.
run_foremost() { # DEVICE OUT
  foremost -Q -t all -i "$1" -o "$2" > /dev/null 2>&1
}

carver_versions() {
  printf 'PhotoRec %s, foremost %s' "$(dpkg-query -W -f='${Version}' testdisk 2> /dev/null || echo '?')" \
    "$(dpkg-query -W -f='${Version}' foremost 2> /dev/null || echo '?')"
}
