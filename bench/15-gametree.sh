#!/usr/bin/env bash
# Game tree: builds, compacts and walks a game of 60,000 nodes.
set -euo pipefail
"$BUILD/bin/gametree-bench"
