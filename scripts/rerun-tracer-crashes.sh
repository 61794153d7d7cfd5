#!/usr/bin/env bash
# After a failed sanitizer run in the current build folder: when every test
# that failed had passed its own checks and then lost only to LeakSanitizer's
# tracer crashing at the program's exit (a fault of the sanitizer runtime that
# comes and goes under load, not a leak), those tests run once more and their
# result stands. Any other failure stands as it is.
# Usage: rerun-tracer-crashes.sh CTEST-ARGUMENTS...
set -euo pipefail
failed=Testing/Temporary/LastTestsFailed.log
log=Testing/Temporary/LastTest.log
[ -s "$failed" ] && [ -s "$log" ] || exit 1
# The output block of each failed test: from its "Test:" line to its "end time".
while IFS= read -r entry; do
  name=${entry#*:}
  block=$(awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / && substr($0, index($0, ": ") + 2) == name { on = 1 }
    on { print }
    on && index($0, "\"" name "\" end time:") == 1 { exit }' "$log")
  if ! grep -q '^\[  PASSED  \]' <<< "$block" || ! grep -q '^Tracer caught signal' <<< "$block" ||
    grep -q '^\[  FAILED  \]' <<< "$block"; then
    exit 1
  fi
  echo "$name passed, then the leak checker's tracer crashed at exit: it runs once more" >&2
done < "$failed"
exec ctest --rerun-failed "$@"
