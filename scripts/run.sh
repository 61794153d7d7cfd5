#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lanternquay. Without a display
# it starts a virtual one (Xvfb) and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
app="${LQ_BUILD_DIR:-$root/build}/Lanternquay"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Lanternquay on a virtual X display (Xvfb); nothing will appear on screen."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$app" "$@"
fi
exec "$app" "$@"
