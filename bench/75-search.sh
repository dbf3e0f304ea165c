#!/usr/bin/env bash
# Searches over the seeded corpus of 100,000 games imported with dbtool, beside Scid (tkscid)
# on the same games: a header search for one White player (a name no other name contains),
# the same with a result, and an exact position search (the position after the fourth ply of
# the corpus's first game); both programs' counts (which must agree) and times. Then, on a
# database of 1,000,000 games imported from ten seeds of the corpus generator (the corpus's own
# and nine more; made once and kept in the build's bench-data folder), a position search for an
# early opening position and one for a middle-game position of the corpus's first game, on one
# core (target: under 1 s).
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

# The corpus is fixed by its seed: its first game's White player, who plays 23 games as White
# and whose name no other name contains, and positions of that game (1. g3 d5 2. h3 d4, then
# 1. g3 d5, then the position after 11... Qb6).
PLAYER="Player 4935"
RESULT="1-0"
FEN="rnbqkbnr/ppp1pppp/8/8/3p4/6PP/PPPPPP2/RNBQKBNR w KQkq - 0 3"
EARLY="rnbqkbnr/ppp1pppp/8/3p4/8/6P1/PPPPPP1P/RNBQKBNR w KQkq - 0 2"
MIDDLE="r1b2k1r/pp2np1p/nqp1p1p1/6P1/Pb1pP3/3B3P/2PPQP2/RNBK2NR w - - 3 12"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dbtool() { "$BUILD/bin/dbtool" --cache "$1" "${@:2}"; }
# "count seconds" of one quick search.
ours() {
  local out
  out=$(dbtool "$1" search "$2" "$3" 2>&1)
  echo "$(echo "$out" | sed -n 's/^games found: //p') $(echo "$out" | sed -n 's/^seconds: //p')"
}

dbtool "$work/cache" import "$work/corpus.tqp" "$CORPUS" >/dev/null
read -r ours_header ours_header_s < <(ours "$work/cache" "$work/corpus.tqp" "White:\"$PLAYER\"")
read -r ours_result ours_result_s < <(ours "$work/cache" "$work/corpus.tqp" "White:\"$PLAYER\" $RESULT")
read -r ours_position ours_position_s < <(ours "$work/cache" "$work/corpus.tqp" "position:\"$FEN\"")

TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-/work/shared/tools/scid}
if [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; then
  "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$CORPUS" >/dev/null 2>&1
  theirs=$("$TKSCID" "$(dirname "$0")/scid_search.tcl" "$work/scid" "$PLAYER" "$RESULT" "$FEN" 2>/dev/null)
  scid() { echo "$theirs" | sed -n "s/^$1: \([0-9]*\) games, \([0-9]*\) ms/\1 \2/p"; }
  read -r scid_header scid_header_ms < <(scid header)
  read -r scid_result scid_result_ms < <(scid "header with result")
  read -r scid_position scid_position_ms < <(scid position)
else
  echo "scid: not installed"
  scid_header=- scid_header_ms=- scid_result=- scid_result_ms=- scid_position=- scid_position_ms=-
fi

line() {
  local name=$1 count=$2 seconds=$3 their_count=$4 their_ms=$5
  local ms agree
  ms=$(python3 -c "print(round($seconds * 1000, 1))")
  agree=$([ "$count" = "$their_count" ] && echo "counts agree" || echo "COUNTS DIFFER")
  echo "$name: ours $count games in $ms ms, scid $their_count games in $their_ms ms ($agree)"
}
line "header search White=$PLAYER" "$ours_header" "$ours_header_s" "$scid_header" "$scid_header_ms"
line "header search White=$PLAYER $RESULT" "$ours_result" "$ours_result_s" "$scid_result" "$scid_result_ms"
line "exact position search (after 2...d4)" "$ours_position" "$ours_position_s" "$scid_position" "$scid_position_ms"

# The database of a million games, made once.
source "$(dirname "$0")/lib/million-games.sh"
million_native
for position in "early opening (1. g3 d5)|$EARLY" "middle game (after 11... Qb6)|$MIDDLE"; do
  read -r count seconds < <(ours "$BIG_CACHE" "$BIG" "position:\"${position#*|}\"")
  verdict=$(python3 -c "print('within' if $seconds < 1 else 'OVER')")
  echo "1,000,000 games, position search ${position%%|*}: $count games in $seconds s ($verdict the 1 s target)"
done
