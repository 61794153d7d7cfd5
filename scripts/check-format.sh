#!/usr/bin/env bash
# Fails on a source file that clang-format (with the repository's
# .clang-format) would change, naming it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
files=$(mktemp)
trap 'rm -f "$files"' EXIT
"$root/scripts/source-files.sh" > "$files"
if ! xargs -0 -r clang-format --dry-run -Werror < "$files"; then
  echo "Format check failed: run clang-format -i on the files named above." >&2
  exit 1
fi
