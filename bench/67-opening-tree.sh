#!/usr/bin/env bash
# The opening tree: 100,000 generated games that open along the shipped index's lines (earlier
# continuations more often, some by other move orders, then random moves) imported with dbtool
# into a native database; the tree of the start position and of the Najdorf after 5...a6 with and
# without the index (time, rows, games found, the openings/indexed/loaded counters), and how long
# a superseded search takes to stop; beside Scid (tkscid) building the tree of the same positions
# over the same games, each in a fresh process (cold). Our searches run on one core.
set -euo pipefail
source "$(dirname "$0")/lib/index-lines.sh"
echo "games: $GAMES along the index's lines, $(( $(stat -c %s "$PGN") / 1048576 )) MiB of PGN (seed $SEED)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/tree.tqp" "$PGN" 2>/dev/null | grep '^games imported' | sed 's/^/ours: /'
one_core=()
command -v taskset >/dev/null && one_core=(taskset -c 0)
"${one_core[@]}" "$BUILD/bin/opening-tree-bench" search --cache "$work/cache" "$work/tree.tqp" 2>/dev/null | sed 's/^/ours: /'

TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
if [ ! -x "$TKSCID" ] || [ ! -f "$SCID_TOOLS/scid_import.tcl" ]; then
  echo "scid: not installed"
  exit 0
fi
"$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$PGN" 2>/dev/null | sed -n 1p | sed 's/^/scid: /'
TREE="$(dirname "$0")/lib/scid-tree.tcl"
echo "scid: start position: $("$TKSCID" "$TREE" "$work/scid" start 2>/dev/null)"
echo "scid: Najdorf 5...a6: $("$TKSCID" "$TREE" "$work/scid" 'rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6' 2>/dev/null)"
