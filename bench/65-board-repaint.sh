#!/usr/bin/env bash
# One repaint of a 640-pixel game board with last-move marks, coloured squares, arrows, the best
# move and the material balance, at device pixel ratios 1 and 2, on the shipped themes; and the
# image re-renders over 1,000 repaints. No other program paints our board: the figure stands
# beside its target (under 4 ms at ratio 2, no re-render after the first paint).
set -euo pipefail
QT_QPA_PLATFORM=offscreen "$BUILD/bin/board-repaint-bench" 1000
