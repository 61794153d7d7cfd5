#!/usr/bin/env bash
# Installs what is missing, checks the format and the folder layers, builds
# with warnings as errors, and runs every test. Extra arguments go to ctest.
#   LQ_SANITIZE=1  an AddressSanitizer + UndefinedBehaviorSanitizer build in
#                  build-asan, every test.
#   LQ_TSAN=1      a ThreadSanitizer build in build-tsan of the tools' tests
#                  only, running those whose code runs on two threads at once
#                  (two_thread_tests below); the application's cooperative
#                  threads are fibres ThreadSanitizer does not follow.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${LQ_SANITIZE:-0}" = 1 ] && [ "${LQ_TSAN:-0}" = 1 ]; then
  echo "LQ_SANITIZE and LQ_TSAN exclude each other: run them one after the other." >&2
  exit 2
fi
"$root/scripts/install-deps.sh"
# The house rules check themselves before anything is built.
"$root/scripts/check-format.sh"
"$root/scripts/check-layers.sh"
# The tests that run code on two threads at once: the second half of a fast
# scan, the read-ahead, the reads in flight and their ring, the rescue reader
# whose reads those hand over, the processors count, and every format's
# checks on two threads. Their programs are the ones a ThreadSanitizer run builds.
two_thread_tests='^(SecondHalf|ReadAhead|ReadsInFlight|ReadRing|RescueReader|Processors)\.|^Formats\.EveryFamilyChecksOnTwoThreadsAtOnce$'
two_thread_programs=(test_tools_delvescan test_tools_common)
if [ "${LQ_TSAN:-0}" = 1 ]; then
  build=${LQ_BUILD_DIR:-$root/build-tsan}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${LQ_BUILD_TYPE:-RelWithDebInfo} \
    -DLQ_TSAN=ON -DLQ_SANITIZE=OFF -DLQ_WERROR=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "${two_thread_programs[@]}"
  cd "$build"
  # A race ends the test program with a failure once it has run.
  export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1"
  status=0
  ctest --output-on-failure -j"$(nproc)" -R "$two_thread_tests" "$@" || status=$?
  "$root/scripts/skipped-tests.sh"
  exit $status
fi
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
