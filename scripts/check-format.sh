#!/usr/bin/env bash
# Fails on a source file that clang-format (with the repository's
# .clang-format) would change, naming it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror; then
  echo "Format check failed: run clang-format -i on the files named above." >&2
  exit 1
fi
