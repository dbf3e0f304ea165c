#!/usr/bin/env bash
# The opening tree panel: the time from a move on the tab's board to the panel's rows, less the
# panel's 150 ms wait, over the 100,000 games along the opening index's lines (as 67-opening-tree.sh
# makes them), for the start position, 1.e4, ten plies of the Ruy Lopez and the Najdorf after
# 5...a6; beside Scid's tree of the same positions over the same games. With the million-game
# database of 75-search.sh present, also how long closing a panel takes in mid-search.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
GAMES=100000
SEED=27
DATA="$BUILD/bench-data"
PGN="$DATA/index-lines-$GAMES-$SEED.pgn"
mkdir -p "$DATA"
if [ ! -s "$PGN" ]; then
  "$BUILD/bin/opening-tree-bench" games "$GAMES" "$SEED" "$PGN.tmp"
  mv "$PGN.tmp" "$PGN"
fi
E4='rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1'
RUY='r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 4 6'
NAJDORF='rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/tree.tqp" "$PGN" 2>/dev/null | grep '^games imported' | sed 's/^/ours: /'
QT_QPA_PLATFORM=offscreen "$BUILD/bin/tree-panel-bench" --cache "$work/cache" "$work/tree.tqp" \
  start "$E4" "$RUY" "$NAJDORF" 2>/dev/null | sed 's/^/ours: /'
echo "ours: target under 150 ms after the wait for each"

TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-/work/shared/tools/scid}
if [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; then
  "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$PGN" 2>/dev/null | sed -n 1p | sed 's/^/scid: /'
  TREE="$(dirname "$0")/lib/scid-tree.tcl"
  for position in start "$E4" "$RUY" "$NAJDORF"; do
    echo "scid: $position: $("$TKSCID" "$TREE" "$work/scid" "$position" 2>/dev/null)"
  done
else
  echo "scid: not installed"
fi

BIG="$DATA/search-1000000.tqp"
if [ -f "$BIG.done" ]; then
  QT_QPA_PLATFORM=offscreen "$BUILD/bin/tree-panel-bench" --close --cache "$DATA/search-1000000-cache" "$BIG" \
    2>/dev/null | sed 's/^/ours: /'
else
  echo "ours: closing in mid-search not measured (run 75-search.sh first for the million-game database)"
fi
