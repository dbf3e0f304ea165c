#!/bin/bash
# The time to render a generated 5,000-node annotated game in the notation panel.
set -u
BUILD=${BUILD:-build}
if [ ! -x "$BUILD/bin/notation-bench" ]; then
    echo "notation: $BUILD/bin/notation-bench not built" >&2
    exit 1
fi
QT_QPA_PLATFORM=offscreen "$BUILD/bin/notation-bench"
