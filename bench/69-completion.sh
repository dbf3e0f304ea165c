#!/usr/bin/env bash
# The quick search's completion model rebuilt for one key press over a database of 500,000
# generated player names, for a 2-letter and a 4-letter prefix: time and rows. No peer program
# completes from our name caches: the figure stands beside its target (under 16 ms).
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BUILD/bin/completion-bench" 500000
