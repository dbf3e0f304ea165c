#!/usr/bin/env bash
# Live relay: a relay of 500 games in a native database file, refreshed from a loopback HTTP
# server; the merge of each download runs on the GUI thread (target: under 100 ms). No program on
# Debian merges relay downloads into a database keeping the user's variations, so no peer applies.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
"$BUILD/bin/relay-bench" 500
echo "peer: none applies"
