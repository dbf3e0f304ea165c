#!/bin/bash
# Matches that show the engine's UCI dialogue holds in play (opt-in with "--matches [GAMES]"; they
# take a while), played by the project's match runner with the application's engine sessions:
# against stockfish from the standard array written as a Zerez960 FEN ("HAha", which the sessions
# play as the standard game from "position startpos") and from random Zerez960 arrays given in
# X-FEN with KQkq letters, where an illegal move or a lost position ends the game as a rules
# infraction; and the strength limit at Elo 1500 against stockfish at Elo 1320, where no game may
# be lost on time. One thread per engine.
set -u
BUILD=${BUILD:-build}
ENGINE="$BUILD/bin/DeepTorvex15.4-engine"
MATCH="$BUILD/bin/engine-match"
STOCKFISH=/usr/games/stockfish
if [ "${1:-}" != "--matches" ]; then
    echo "engine-uci-matches: opt-in, run with --matches [GAMES]"
    exit 0
fi
for program in "$ENGINE" "$MATCH"; do
    [ -x "$program" ] || { echo "engine-uci-matches: $program not built" >&2; exit 1; }
done
if [ ! -x "$STOCKFISH" ]; then
    echo "engine-uci-matches: $STOCKFISH is not installed: no matches"
    exit 0
fi
GAMES=${2:-20}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
status=0

# Prints the summary of a match and fails the run when a game ended other than on the board (or by
# adjudication), or, with "time", when our engine lost a game on time.
run_match() {
    local label=$1 check=$2
    shift 2
    echo "-- $label"
    "$MATCH" --engine1 "$ENGINE" --engine2 "$STOCKFISH" --name1 Torvex --name2 stockfish \
        --option1 Hash=64 --option1 Threads=1 --option2 Hash=64 --option2 Threads=1 \
        --games "$GAMES" -c "${CONCURRENCY:-2}" --pgn "$WORK/$label.pgn" "$@" >"$WORK/$label.log" 2>&1
    sed -n '/ vs /,$p' "$WORK/$label.log"
    local bad
    bad=$(grep -c 'Termination "\(rules infraction\|abandoned\)"' "$WORK/$label.pgn")
    echo "$label: $bad games ended by an illegal move, a crash or no answer"
    [ "$bad" -eq 0 ] || { grep -h '^game .*\(illegal\|engine ended\|no move in time\)' "$WORK/$label.log"; status=1; }
    if [ "$check" = time ]; then
        local lost
        lost=$(grep -c '^game .*Torvex: time forfeit' "$WORK/$label.log")
        echo "$label: $lost games lost on time by Torvex"
        [ "$lost" -eq 0 ] || status=1
    fi
}

echo 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1' >"$WORK/standard960.epd"
run_match standard-array-startpos rules --openings "$WORK/standard960.epd" --tc 5+0.05
run_match chess960-xfen rules --chess960 --xfen --seed 43 --tc 5+0.05
run_match strength-1500 time --tc 10+0.1 --option1 UCI_LimitStrength=true --option1 UCI_Elo=1500 \
    --option2 UCI_LimitStrength=true --option2 UCI_Elo=1320
exit $status
