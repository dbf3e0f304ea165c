#!/usr/bin/env bash
# The helper process: spawn to "uciok", merit requests (time past the limit, requests per second, nodes
# per second beside Torvex15.4-engine on the same positions), a 40-move annotation with a cold and a
# warm cache, and book listings on a book of a million records. Children run in a private home.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
BENCH="$BUILD/bin/helper-bench"
[ -x "$BENCH" ] || { echo "70-helper: $BENCH is not built"; exit 1; }
"$BENCH" "$BUILD/bin" "$(cd "$(dirname "$0")/.." && pwd)"
