#!/bin/bash
# Plays the engine games whose results are the statistics of the shipped local book: our engine
# against Debian's stockfish (limited to 2500 Elo), from positions spread over the project's opening
# table, both colours each, a short fixed time per move, with the project's match runner. Offline;
# runs in a few minutes on 3 cores.
# Usage: resources/helper/make-engine-games.sh [BUILD] (default build); writes enginegames.pgn here.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build}
MATCH="$BUILD/bin/engine-match"
for program in "$MATCH" "$BUILD/bin/qlb-write" "$BUILD/bin/Torvex15.4-engine" /usr/games/stockfish; do
    [ -x "$program" ] || { echo "make-engine-games: $program is missing" >&2; exit 1; }
done
POSITIONS=${POSITIONS:-96}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/qlb-write" openings "$ROOT/resources/eco/openinglines.txt" "$POSITIONS" >"$WORK/openings.epd"
# The engine runs in the scratch folder: its data files stay out of the user's home.
HOME="$WORK" "$MATCH" --engine1 "$BUILD/bin/Torvex15.4-engine" --engine2 /usr/games/stockfish \
    --name1 "TORVEX 15.4" --name2 "Stockfish" --option1 Hash=16 --option2 Hash=16 --option2 Threads=1 \
    --option2 UCI_LimitStrength=true --option2 UCI_Elo=2500 \
    --openings "$WORK/openings.epd" --games $((2 * POSITIONS)) --movetime 40 --maxplies 200 -c 3 --no-comments \
    --event "Local book games" --pgn "$HERE/enginegames.pgn"
