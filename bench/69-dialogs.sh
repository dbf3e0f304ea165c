#!/usr/bin/env bash
# GUI-thread pauses of two dialogs over large inputs: the runtime information over a tablebase
# folder of 20,000 files, and one filter keystroke in the log viewer over 100,000 lines. No other
# program shows these texts: each figure stands beside its target (under 100 ms). Also the
# extra-tag scan of the database management window over 100,000 games (target under 1 s).
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BUILD/bin/dialogs-bench"
