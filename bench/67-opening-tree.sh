#!/usr/bin/env bash
# The opening tree: 100,000 generated games that open along the shipped index's lines (earlier
# continuations more often, some by other move orders, then random moves) imported with dbtool
# into a native database; the tree of the start position and of the Najdorf after 5...a6 with and
# without the index (time, rows, games found, the openings/indexed/loaded counters), and how long
# a superseded search takes to stop; beside Scid (tkscid) building the tree of the same positions
# over the same games, each in a fresh process (cold). Our searches run on one core.
# On a real collection (TQP_BENCH_PGN): the tree at every second depth of a main line, from the
# start through 1.e4 c5 and the Najdorf to ten plies past it, each program building each tree
# once per process (ours in the tree's own thread, with as many threads as the cores both are
# pinned to), in three rounds alternating between the two; each line gives the best of three.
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
TREE="$(dirname "$0")/lib/scid-tree.tcl"

# The main line, position by position: the start, then every second ply to 10...Nc6 of the
# Poisoned Pawn Najdorf (5...a6 is the tenth ply).
REAL_TREE=(
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
  "1.e4|rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"
  "1.e4 c5|rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"
  "2.Nf3 d6|rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3"
  "3.d4 cxd4|rnbqkbnr/pp2pppp/3p4/8/3pP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4"
  "4.Nxd4 Nf6|rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5"
  "Najdorf 5.Nc3 a6|rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6"
  "6.Bg5 e6|rnbqkb1r/1p3ppp/p2ppn2/6B1/3NP3/2N5/PPP2PPP/R2QKB1R w KQkq - 0 7"
  "7.f4 Qb6|rnb1kb1r/1p3ppp/pq1ppn2/6B1/3NPP2/2N5/PPP3PP/R2QKB1R w KQkq - 1 8"
  "8.Qd2 Qxb2|rnb1kb1r/1p3ppp/p2ppn2/6B1/3NPP2/2N5/PqPQ2PP/R3KB1R w KQkq - 0 9"
  "9.Rb1 Qa3|rnb1kb1r/1p3ppp/p2ppn2/6B1/3NPP2/q1N5/P1PQ2PP/1R2KB1R w Kkq - 2 10"
  "10.f5 Nc6|r1b1kb1r/1p3ppp/p1nppn2/5PB1/3NP3/q1N5/P1PQ2PP/1R2KB1R w Kkq - 1 11"
)

real_tree() {
  real_native
  local scid_ok=1 fens=() entry label fen round i threads ms
  { [ -f "$TREE" ] && real_scid "$TKSCID"; } || scid_ok=0
  # Each process first builds one tree off the line (after 1.d4), untimed, so that neither
  # program's first figure holds the start of its process.
  fens=("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1")
  for entry in "${REAL_TREE[@]}"; do
    IFS='|' read -r label fen <<<"$entry"
    fens+=("$fen")
  done
  threads=$("${REAL_PIN[@]}" nproc)
  local -a ours theirs our_ms their_ms our_text their_text
  for round in 1 2 3; do
    mapfile -t ours < <("${REAL_PIN[@]}" "$BUILD/bin/opening-tree-bench" repeat --threads "$threads" \
      --cache "$REAL_CACHE" "$REAL_DB" 1 "${fens[@]}" 2>/dev/null)
    for i in "${!REAL_TREE[@]}"; do
      our_text[$i]=$(echo "${ours[$((i + 1))]:-}" | sed -n 's/.*; \([0-9]*\) rows, \([0-9]*\) games found.*/\1 rows, \2 games/p')
      keep_least our_ms "$i" "$(echo "${ours[$((i + 1))]:-}" | sed -n 's/.*least of 1: \([0-9.]*\) ms wall.*/\1/p')"
    done
    [ "$scid_ok" = 1 ] || continue
    mapfile -t theirs < <("${REAL_PIN[@]}" "$TKSCID" "$TREE" "$REAL_SCID" "${fens[@]}" 2>/dev/null)
    for i in "${!REAL_TREE[@]}"; do
      their_text[$i]=$(echo "${theirs[$((i + 1))]:-}" | sed -n 's/.* ms, \([0-9]*\) rows, \([0-9]*\) games found/\1 rows, \2 games/p')
      keep_least their_ms "$i" "$(echo "${theirs[$((i + 1))]:-}" | sed -n 's/^\([0-9.]*\) ms,.*/\1/p')"
    done
  done
  echo "real collection $(basename "$REAL_PGN"): opening trees, best of 3 alternating rounds, pinned: ${REAL_PIN[*]:-no}, $(real_load):"
  for i in "${!REAL_TREE[@]}"; do
    IFS='|' read -r label fen <<<"${REAL_TREE[$i]}"
    local line="  $label: ours ${our_text[$i]:-?} in ${our_ms[$i]:-?} ms"
    if [ -n "${their_ms[$i]:-}" ]; then
      line+=", scid ${their_text[$i]} in ${their_ms[$i]} ms"
      line+=", Scid/ours $(python3 -c "print(f'{${their_ms[$i]} / max(${our_ms[$i]:-0}, 0.01):.2f}')")"
      line+=" ($([ "${our_text[$i]:-}" = "${their_text[$i]}" ] && echo "rows and games agree" || echo "ROWS OR GAMES DIFFER"))"
    fi
    echo "$line"
  done
}
source "$(dirname "$0")/lib/real-collection.sh"
[ -n "$REAL_PGN" ] && real_tree

if [ ! -x "$TKSCID" ] || [ ! -f "$SCID_TOOLS/scid_import.tcl" ]; then
  echo "scid: not installed"
  exit 0
fi
"$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$PGN" 2>/dev/null | sed -n 1p | sed 's/^/scid: /'
echo "scid: start position: $("$TKSCID" "$TREE" "$work/scid" start 2>/dev/null)"
echo "scid: Najdorf 5...a6: $("$TKSCID" "$TREE" "$work/scid" 'rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6' 2>/dev/null)"
