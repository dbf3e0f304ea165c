#!/usr/bin/env bash
# Compact-game replay with search-index signature updates over 100,000 random legal games.
set -euo pipefail
"$BUILD/bin/simplegame-bench" 100000 80
