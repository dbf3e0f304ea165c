#!/usr/bin/env bash
# CTG book: lookups per second and the time of a full query (the position and every child's
# statistics) on a generated book of 200,000 positions, warm. No program on Debian reads CTG
# books, so there is no peer to print beside it; the target is p99 under 1 ms.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
"$BUILD/bin/ctg-bench" 200000
