#!/usr/bin/env bash
# Opening index: the first use of the shipped index, opening numbers of 100,000 games per second
# and position signatures per second, warm. No program on Debian reads this index, so there is no
# peer to print beside it; the opening tree's benchmark compares whole tree searches with Scid's.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
"$BUILD/bin/opening-index-bench" 100000
