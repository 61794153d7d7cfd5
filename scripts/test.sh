#!/usr/bin/env bash
# Installs what is missing, checks the format and the folder layers, builds
# with warnings as errors, and runs every test. Set LQ_SANITIZE=1 for an
# AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The house rules check themselves before anything is built.
"$root/scripts/check-format.sh"
"$root/scripts/check-layers.sh"
if [ "${LQ_SANITIZE:-0}" = 1 ]; then
  export LQ_BUILD_DIR=${LQ_BUILD_DIR:-$root/build-asan}
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  "$root/scripts/build.sh" -DLQ_SANITIZE=ON -DLQ_WERROR=ON
else
  "$root/scripts/build.sh" -DLQ_SANITIZE=OFF -DLQ_WERROR=ON
fi
build=${LQ_BUILD_DIR:-$root/build}
cd "$build"
# Screenshot tests need an X server; one virtual display serves the whole run.
on_display() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
status=0
if [ "${LQ_SANITIZE:-0}" = 1 ]; then
  on_display ctest --output-on-failure -j"$(nproc)" "$@" ||
    on_display "$root/scripts/rerun-tracer-crashes.sh" --output-on-failure "$@" || status=$?
else
  on_display ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
fi
"$root/scripts/skipped-tests.sh"
exit $status
