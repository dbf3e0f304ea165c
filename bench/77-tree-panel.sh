#!/usr/bin/env bash
# The opening tree panel: the time from a move on the tab's board to the panel's rows, less the
# panel's 150 ms wait, over the 100,000 games along the opening index's lines (as 67-opening-tree.sh
# makes them), for the start position, 1.e4, ten plies of the Ruy Lopez and the Najdorf after
# 5...a6; beside Scid's tree of the same positions over the same games. With the million-game
# database of 75-search.sh present, also how long closing a panel takes in mid-search.
set -euo pipefail
source "$(dirname "$0")/lib/index-lines.sh"
E4='rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1'
RUY='r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 4 6'
NAJDORF='rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6'

ROUNDS=5
NAMES=("start position" "1.e4" "ten plies of the Ruy Lopez" "Najdorf 5...a6")
POSITIONS=(start "$E4" "$RUY" "$NAJDORF")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs a tool; on failure shows its messages and stops the benchmark.
run() {
  local out=$1
  shift
  if ! "$@" >"$out" 2>"$work/stderr"; then
    cat "$out"
    grep -v XDG_RUNTIME_DIR "$work/stderr" >&2 || true
    echo "FAILED: $*" >&2
    exit 1
  fi
}
run "$work/import" "$BUILD/bin/dbtool" --cache "$work/cache" import "$work/tree.tqp" "$PGN"
grep '^games imported' "$work/import" | sed 's/^/ours: /'
# Each position ROUNDS times in turn, in one panel; the quickest of each is kept.
sequence=()
for _ in $(seq "$ROUNDS"); do sequence+=("${POSITIONS[@]}"); done
run "$work/ours" env QT_QPA_PLATFORM=offscreen "$BUILD/bin/tree-panel-bench" --cache "$work/cache" "$work/tree.tqp" \
  "${sequence[@]}"

TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
scid=false
if [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; then
  scid=true
  run "$work/scid-import" "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$PGN"
  sed -n 1p "$work/scid-import" | sed 's/^/scid: /'
  TREE="$(dirname "$0")/lib/scid-tree.tcl"
  : >"$work/theirs"
  for _ in 1 2 3; do
    for i in "${!POSITIONS[@]}"; do
      run "$work/one" "$TKSCID" "$TREE" "$work/scid" "${POSITIONS[$i]}"
      echo "$i $(cat "$work/one")" >>"$work/theirs"
    done
  done
else
  echo "scid: not installed"
fi

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!POSITIONS[@]}"; do
  # Ours: "<position>: X ms after the wait (the wait W ms), R rows, G games", line i of each round.
  read -r ours rows games < <(awk -v n=${#POSITIONS[@]} -v i="$i" \
    'NR % n == (i + 1) % n { ms = $(NF-12) + 0; if (best == "" || ms < best) best = ms; r = $(NF-3); g = $(NF-1) }
     END { print best, r, g }' "$work/ours")
  line="${NAMES[$i]}: ours $ours ms after the wait ($rows rows, $games games)"
  verdict=$(python3 -c "print('within' if $ours < 150 else 'OVER')")
  if $scid; then
    read -r theirs their_rows their_games < <(awk -v i="$i" \
      '$1 == i { ms = $2 + 0; if (best == "" || ms < best) best = ms; r = $4; g = $6 } END { print best, r, g }' "$work/theirs")
    agree=$([ "$rows $games" = "$their_rows $their_games" ] && echo "rows and games agree" || echo "ROWS OR GAMES DIFFER")
    line="$line, scid $theirs ms ($their_rows rows, $their_games games; $agree), ratio ours/scid $(python3 -c "print('%.2f' % ($ours / max($theirs, 0.1)))")"
    verdict="$verdict the 150 ms target, $(python3 -c "print('no slower than' if $ours <= $theirs else 'SLOWER than')") scid"
  else
    verdict="$verdict the 150 ms target"
  fi
  echo "$line: $verdict"
done
echo "(ours: the quickest of $ROUNDS moves to each position; scid: the quickest of 3 fresh processes, tree search only)"

BIG="$DATA/search-1000000.tqp"
if [ -f "$BIG.done" ]; then
  run "$work/close" env QT_QPA_PLATFORM=offscreen "$BUILD/bin/tree-panel-bench" --close \
    --cache "$DATA/search-1000000-cache" "$BIG"
  sed 's/^/ours: /' "$work/close"
else
  echo "ours: closing in mid-search not measured (run 75-search.sh first for the million-game database)"
fi
