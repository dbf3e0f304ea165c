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
# dbtool CACHE DB TEXT...; prints per text "count seconds", in order, then "peak MB". OURS_PIN
# runs it pinned to cores.
OURS_PIN=()
ours() {
  local cache=$1 db=$2
  shift 2
  "${OURS_PIN[@]}" "$BUILD/bin/dbtool" --cache "$cache" search "$db" "$@" 2>&1 | awk '
    /^games found: / { count = $3 }
    /^seconds: / { print count, $2 }
    /^peak memory MB: / { print "peak", $4 }'
}

# What our searches keep in memory for a database (CACHE DB), and the peak of the process that
# opened it and ran the searches ($1 of answers, "peak N").
memory() {
  "$BUILD/bin/dbtool" --cache "$1" info "$2" | sed -n 's/^\(signatures\|columns\) in memory: /  in memory, \1: /p'
  echo "  peak memory of our searches: ${3#peak } MB"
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
  memory "$cache" "$db" "${answers[-1]}"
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

# The real collection (TQP_BENCH_PGN): positions reached by few to all of its games (the
# start, 1.e4, 1.e4 c5, the Najdorf and ten plies deeper, a Ruy Lopez after 5.O-O reached by
# six move orders, 1.d4 Nf6 2.c4 e6, the Exchange Ruy Lopez, a King's Indian), material
# searches over common material, header substrings, a date range with months and days and a
# result. Each program runs all of them in one process, in the same order; three rounds
# alternate between the two, and each line gives the best of the three, both pinned to the
# same cores, with the load of the machine.
source "$(dirname "$0")/lib/real-collection.sh"
# label | our search text | Scid's kind | Scid's arguments | what tells the counts apart
REAL_SEARCHES=(
  "exact: start position|position:\"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"|board|start|"
  "exact: 1.e4|position:\"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\"|board|rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1|"
  "exact: 1.e4 c5|position:\"rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2\"|board|rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2|"
  "exact: 1.d4 Nf6 2.c4 e6|position:\"rnbqkb1r/pppp1ppp/4pn2/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3\"|board|rnbqkb1r/pppp1ppp/4pn2/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3|"
  "exact: Ruy Lopez after 5.O-O|position:\"r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 5\"|board|r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 5|"
  "exact: Najdorf 5...a6|position:\"rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6\"|board|rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6|"
  "exact: Exchange Ruy Lopez 5.O-O|position:\"r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 1 5\"|board|r1bqkbnr/1pp2ppp/p1p5/4p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 1 5|"
  "exact: King's Indian 9.d5 Ne7|position:\"r1bq1rk1/ppp1npbp/3p1np1/3Pp3/2P1P3/2N2N2/PP2BPPP/R1BQ1RK1 w - - 1 9\"|board|r1bq1rk1/ppp1npbp/3p1np1/3Pp3/2P1P3/2N2N2/PP2BPPP/R1BQ1RK1 w - - 1 9|"
  "exact: Najdorf ten plies deeper (10...Nc6)|position:\"r1b1kb1r/1p3ppp/p1nppn2/5PB1/3NP3/q1N5/P1PQ2PP/1R2KB1R w Kkq - 1 11\"|board|r1b1kb1r/1p3ppp/p1nppn2/5PB1/3NP3/q1N5/P1PQ2PP/1R2KB1R w Kkq - 1 11|"
  "material Q2R2B2N7P v q2r2b2n7p|material:\"Q2R2B2N7P v q2r2b2n7p\"|material|-wq {1 1} -bq {1 1} -wr {2 2} -br {2 2} -wb {2 2} -bb {2 2} -wn {2 2} -bn {2 2} -wp {7 7} -bp {7 7}|ours counts material once it has settled, Scid's on any ply"
  "material R2B5P v r2b5p|material:\"R2B5P v r2b5p\"|material|-wq {0 0} -bq {0 0} -wr {1 1} -br {1 1} -wb {2 2} -bb {2 2} -wn {0 0} -bn {0 0} -wp {5 5} -bp {5 5}|ours counts material once it has settled, Scid's on any ply"
  "material R4P v r4p|material:\"R4P v r4p\"|material|-wq {0 0} -bq {0 0} -wr {1 1} -br {1 1} -wb {0 0} -bb {0 0} -wn {0 0} -bn {0 0} -wp {4 4} -bp {4 4}|ours counts material once it has settled, Scid's on any ply"
  "Event:Olympiad|Event:Olympiad|header|-event Olympiad|"
  "Site:Moscow|Site:Moscow|header|-site Moscow|"
  "Annotator:Psakhis|Annotator:Psakhis|header|-annotator Psakhis|Scid keeps no Annotator tag in its index"
  "White:Kasparov|White:Kasparov|header|-white Kasparov|"
  "Black:Karpov|Black:Karpov|header|-black Karpov|"
  "Date:1985.06.01-1986.12.31|Date:1985.06.01-1986.12.31|header|-date {1985.06.01 1986.12.31}|"
  "Result:1/2-1/2|Result:1/2-1/2|header|-result =|"
)

real_collection() {
  real_native
  local scid_ok=1
  real_scid "$TKSCID" || scid_ok=0
  local texts=() queries=() entry label text kind arguments note
  for entry in "${REAL_SEARCHES[@]}"; do
    IFS='|' read -r label text kind arguments note <<<"$entry"
    texts+=("$text")
    queries+=("$label|$kind|$arguments")
  done
  local -a our_count our_ms their_count their_ms answers theirs
  local -a OURS_PIN=("${REAL_PIN[@]}")
  local round i count seconds ms found
  for round in 1 2 3; do
    mapfile -t answers < <(ours "$REAL_CACHE" "$REAL_DB" "${texts[@]}")
    for i in "${!texts[@]}"; do
      read -r count seconds <<<"${answers[$i]}"
      ms=$(python3 -c "print(round($seconds * 1000, 2))")
      our_count[$i]=$count
      keep_least our_ms "$i" "$ms"
    done
    [ "$scid_ok" = 1 ] || continue
    mapfile -t theirs < <("${REAL_PIN[@]}" "$TKSCID" "$SCID_TOOLS/scid_search.tcl" -each "$REAL_SCID" "${queries[@]}" 2>/dev/null)
    for i in "${!queries[@]}"; do
      found=$(echo "${theirs[$i]:-}" | sed -n 's/^.*: \([0-9]*\) games, \([0-9.]*\) ms$/\1 \2/p')
      read -r count ms <<<"${found:-- -}"
      their_count[$i]=$count
      keep_least their_ms "$i" "$ms"
    done
  done
  echo "real collection $(basename "$REAL_PGN"), best of 3 alternating rounds, pinned: ${REAL_PIN[*]:-no}, $(real_load):"
  for i in "${!REAL_SEARCHES[@]}"; do
    IFS='|' read -r label text kind arguments note <<<"${REAL_SEARCHES[$i]}"
    local theirs_text="scid: not run" ratio="" agree=""
    if [ -n "${their_ms[$i]:-}" ]; then
      ratio=$(python3 -c "print(f'{${their_ms[$i]} / max(${our_ms[$i]}, 0.01):.2f}')")
      theirs_text="scid ${their_count[$i]} games in ${their_ms[$i]} ms"
      agree=$([ "${our_count[$i]}" = "${their_count[$i]}" ] && echo "counts agree" || echo "COUNTS DIFFER${note:+: $note}")
    fi
    echo "  $label: ours ${our_count[$i]} games in ${our_ms[$i]} ms, $theirs_text${ratio:+, Scid/ours $ratio}${agree:+ ($agree)}"
  done
  memory "$REAL_CACHE" "$REAL_DB" "${answers[-1]}"
}
[ -n "$REAL_PGN" ] && real_collection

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
