#!/bin/bash
# The longest GUI-thread stall while stockfish streams MultiPV 100 into two analysis panels
# for 30 s (ANALYSIS_STALL_SECONDS to change it).
set -u
BUILD=${BUILD:-build}
if [ ! -x "$BUILD/bin/analysis-stall-bench" ]; then
    echo "analysis stall: $BUILD/bin/analysis-stall-bench not built" >&2
    exit 1
fi
QT_QPA_PLATFORM=offscreen "$BUILD/bin/analysis-stall-bench" "${ANALYSIS_STALL_SECONDS:-30}"
