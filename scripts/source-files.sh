#!/usr/bin/env bash
# Lists the repository's C and C++ sources, NUL-separated, for the checks.
# The checkout may belong to another account (root running the tests in a
# user's clone): git is told this one folder is safe, no setting is written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
git -C "$root" -c safe.directory="$root" ls-files -z '*.cpp' '*.h' '*.c'
