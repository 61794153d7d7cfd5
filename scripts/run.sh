#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lanternquay. Without a display
# it starts a virtual one (Xvfb) and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A build folder another account made (root running the tests, say) is not
# this account's to write: it builds in one of its own.
ours() {
  if [ -e "$1" ]; then [ "$(stat -c %u "$1")" = "$(id -u)" ] && return; return 1; fi
  local up=$1
  while [ ! -e "$up" ]; do up=$(dirname "$up"); done
  [ -w "$up" ]
}
if [ -z "${LQ_BUILD_DIR:-}" ]; then
  LQ_BUILD_DIR=$root/build
  for candidate in "$root/build" "$root/build-$(id -un)" "${XDG_CACHE_HOME:-$HOME/.cache}/lanternquay-build"; do
    if ours "$candidate"; then LQ_BUILD_DIR=$candidate; break; fi
  done
  [ "$LQ_BUILD_DIR" = "$root/build" ] || echo "$root/build is not this account's: building in $LQ_BUILD_DIR"
  export LQ_BUILD_DIR
fi
"$root/scripts/build.sh"
app="$LQ_BUILD_DIR/Lanternquay"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Lanternquay on a virtual X display (Xvfb); nothing will appear on screen."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app" "$@"
fi
exec "$app" "$@"
