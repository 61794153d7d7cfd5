#!/usr/bin/env bash
# After a test run in the current build folder: each test that skipped, with
# the reason it gave (ctest lists their names only; the reasons are in its log).
set -euo pipefail
log=Testing/Temporary/LastTest.log
[ -s "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); reason = ""; taking = 0; next }
  # GoogleTest prints "<file>:<line>: Skipped", the reason, then "[  SKIPPED ] <name> (<time>)".
  /: Skipped$/ { taking = 1; next }
  taking && /^\[  SKIPPED \]/ { taking = 0; next }
  taking { reason = reason (reason == "" ? "" : " ") $0; next }
  /^Skip regular expression found in output/ { found[++n] = name; why[n] = reason }
  END {
    if (n == 0) exit
    print "\nSkipped tests and why:"
    for (i = 1; i <= n; i++) printf "  %s: %s\n", found[i], (why[i] == "" ? "(no reason given)" : why[i])
  }' "$log"
