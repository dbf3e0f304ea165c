#!/usr/bin/env bash
# Searches beside Scid (tkscid) on the same games in the same run, on the seeded corpus of
# 100,000 games and on a database of 1,000,000 games (the corpus's own seed and nine more of
# the generator; made once and kept in the build's bench-data folder, for both programs):
# a header search for one White player (a name no other name contains), the same with a result,
# a year range (as Year: and as Date:, both beside Scid's date range), an ECO range, and for three positions (after 2...d4 of the corpus's first game,
# after its 1...d5, and the Najdorf after 5...a6) an exact position search and a pawn-structure
# search with the material of the position. Each line gives both counts and times.
#
# Where the two programs differ in what they count, the line says so: Scid classifies ECO codes
# with its own file (ours with the compiled-in classification), and its pawn-structure search
# asks for the side to move too, which ours leaves open. Each program runs its searches one
# after another in one process, in the same order, its database opened once.
# SEARCH_BENCH_MILLION=0 leaves out the million-game part (its first run imports for minutes).
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

# The corpus is fixed by its seed: its first game's White player, who plays 23 games as White
# and whose name no other name contains, and positions of that game (1. g3 d5 2. h3 d4, then
# 1. g3 d5).
PLAYER="Player 4935"
RESULT="1-0"
FIRST_YEAR=2012
LAST_YEAR=2015
FIRST_ECO=B20
LAST_ECO=B99
FENS=(
  "rnbqkbnr/ppp1pppp/8/8/3p4/6PP/PPPPPP2/RNBQKBNR w KQkq - 0 3"
  "rnbqkbnr/ppp1pppp/8/3p4/8/6P1/PPPPPP1P/RNBQKBNR w KQkq - 0 2"
  "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6"
)
NAMES=("after 2...d4" "after 1...d5" "Najdorf")
MATERIAL=("Q2R2B2N8P v q2r2b2n8p" "Q2R2B2N8P v q2r2b2n8p" "Q2R2B2N7P v q2r2b2n7p")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}

# Our searches of one database, run one after another in one process as Scid runs its own:
# dbtool CACHE DB TEXT...; prints per text "count seconds", in order.
ours() {
  local cache=$1 db=$2
  shift 2
  "$BUILD/bin/dbtool" --cache "$cache" search "$db" "$@" 2>&1 | awk '
    /^games found: / { count = $3 }
    /^seconds: / { print count, $2 }'
}

line() {
  local name=$1 count=$2 seconds=$3 their_count=$4 their_ms=$5 note=${6:-}
  local ms agree speed
  ms=$(python3 -c "print(round($seconds * 1000, 1))")
  agree=$([ "$count" = "$their_count" ] && echo "counts agree" || echo "COUNTS DIFFER${note:+: $note}")
  speed=$(python3 -c "t='$their_ms'; print('' if not t.isdigit() else ('within Scid' if $seconds * 1000 <= max(int(t), 1) else 'SLOWER than Scid'))")
  echo "  $name: ours $count games in $ms ms, scid $their_count games in $their_ms ms ($agree${speed:+, $speed})"
}

# Both programs' searches over one pair of databases: ours (CACHE DB), Scid's base.
compare() {
  local cache=$1 db=$2 scid_base=$3 theirs=""
  if [ -n "$scid_base" ]; then
    theirs=$("$TKSCID" "$(dirname "$0")/scid_search.tcl" "$scid_base" "$PLAYER" "$RESULT" \
      "$FIRST_YEAR" "$LAST_YEAR" "$FIRST_ECO" "$LAST_ECO" "${FENS[@]}" 2>/dev/null)
  fi
  scid() {
    local found
    found=$(echo "$theirs" | sed -n "s/^$1: \([0-9]*\) games, \([0-9]*\) ms/\1 \2/p")
    echo "${found:-- -}"
  }
  local texts=("White:\"$PLAYER\"" "White:\"$PLAYER\" $RESULT" "Year:$FIRST_YEAR-$LAST_YEAR"
    "Date:$FIRST_YEAR-$LAST_YEAR" "$FIRST_ECO-$LAST_ECO") i
  for i in "${!FENS[@]}"; do
    texts+=("position:\"${FENS[$i]}\"" "pawnsmaterial:\"fen=${FENS[$i]};material=${MATERIAL[$i]}\"")
  done
  local answers=() count seconds their_count their_ms
  mapfile -t answers < <(ours "$cache" "$db" "${texts[@]}")
  read -r count seconds <<<"${answers[0]}"
  read -r their_count their_ms < <(scid header)
  line "header search White=$PLAYER" "$count" "$seconds" "$their_count" "$their_ms"
  read -r count seconds <<<"${answers[1]}"
  read -r their_count their_ms < <(scid "header with result")
  line "header search White=$PLAYER $RESULT" "$count" "$seconds" "$their_count" "$their_ms"
  read -r count seconds <<<"${answers[2]}"
  read -r their_count their_ms < <(scid years)
  line "Year:$FIRST_YEAR-$LAST_YEAR" "$count" "$seconds" "$their_count" "$their_ms"
  read -r count seconds <<<"${answers[3]}"
  line "Date:$FIRST_YEAR-$LAST_YEAR" "$count" "$seconds" "$their_count" "$their_ms"
  read -r count seconds <<<"${answers[4]}"
  read -r their_count their_ms < <(scid eco)
  line "ECO $FIRST_ECO-$LAST_ECO" "$count" "$seconds" "$their_count" "$their_ms" "each program's own ECO classification"
  for i in "${!FENS[@]}"; do
    read -r count seconds <<<"${answers[$((5 + 2 * i))]}"
    read -r their_count their_ms < <(scid "position $((i + 1))")
    line "exact position (${NAMES[$i]})" "$count" "$seconds" "$their_count" "$their_ms"
    read -r count seconds <<<"${answers[$((6 + 2 * i))]}"
    read -r their_count their_ms < <(scid "pawns $((i + 1))")
    line "pawn structure and material (${NAMES[$i]})" "$count" "$seconds" "$their_count" "$their_ms" \
      "Scid's asks for the side to move too"
  done
}

scid_available() { [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; }

echo "100,000 games:"
"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/corpus.tqp" "$CORPUS" >/dev/null
scid_base=""
if scid_available; then
  "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$CORPUS" >/dev/null 2>&1
  scid_base="$work/scid"
else
  echo "  scid: not installed"
fi
compare "$work/cache" "$work/corpus.tqp" "$scid_base"

[ "${SEARCH_BENCH_MILLION:-1}" = 0 ] && exit 0
# The databases of a million games, made once.
source "$(dirname "$0")/lib/million-games.sh"
million_native
big_scid=""
if scid_available && million_scid "$TKSCID"; then
  big_scid="$BIG_SCID"
fi
echo "1,000,000 games:"
compare "$BIG_CACHE" "$BIG" "$big_scid"
