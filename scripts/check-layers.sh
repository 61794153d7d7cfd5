#!/usr/bin/env bash
# Fails on an #include that goes against the folder layers: a folder may use
# only itself and the folders of the groups before its own. The README's
# layout section lists the same groups.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Lowest first; folders on one line are peers and may not use each other.
layers='
base
hosttools
platform
platform/gui
tools
core
shell devices
salvage results
formats
scan
ui/progress
ui/formats
ui/scan
ui/main
app
'

"$root/scripts/source-files.sh" |
  xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/[^"]+"' |
  awk -v layers="$layers" '
    BEGIN {
      n = split(layers, rows, "\n"); group = 0
      for (i = 1; i <= n; i++) {
        if (rows[i] == "") continue
        m = split(rows[i], names, " ")
        for (j = 1; j <= m; j++) rank[names[j]] = group
        group++
      }
    }
    # The listed folder a path lies in (the longest that fits), or "".
    function folder_of(path,   best, f) {
      best = ""
      for (f in rank)
        if (index(path, f "/") == 1 && length(f) > length(best)) best = f
      return best
    }
    {
      file = substr($0, 1, index($0, ":") - 1)
      target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      from = folder_of(file)
      if (from == "") next
      to = folder_of(target)
      if (to == "") {
        # Production code never reaches into the tests, benchmarks or fuzz targets.
        if (target ~ /^(tests|bench|fuzz)\//) { print file ": includes " target ", which lies outside the layers"; bad = 1 }
        next
      }
      if (to != from && rank[to] >= rank[from]) { print file ": " from " may not use " to " (" target ")"; bad = 1 }
    }
    END {
      if (bad) { print "Layer check failed: the README'"'"'s layout section gives the order." > "/dev/stderr"; exit 1 }
    }'
