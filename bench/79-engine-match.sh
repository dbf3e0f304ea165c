#!/bin/bash
# The match tab's own time per move beside the headless match runner's (engine-match, the same
# engine sessions without a window), stockfish against our engine in a 4-game match at 100 ms per
# move, colours swapped (MATCH_GAMES to change the count). Each engine runs behind a relay that
# stamps its "bestmove" and "go" lines; a move's time is the span from one engine's best move to the
# other engine's "go" in the same game, less the board's move animation in the tab (the runner has
# none). Both spans hold the rules check of the move.
set -u
BUILD=${BUILD:-build}
BENCH="$BUILD/bin/match-bench"
RELAY="$BUILD/bin/uci-relay"
ENGINE="$BUILD/bin/DeepTorvex15.4-engine"
MATCH="$BUILD/bin/engine-match"
STOCKFISH=/usr/games/stockfish
GAMES=${MATCH_GAMES:-4}
for program in "$BENCH" "$RELAY" "$ENGINE" "$MATCH"; do
    [ -x "$program" ] || { echo "engine match: $program not built" >&2; exit 1; }
done
if [ ! -x "$STOCKFISH" ]; then
    echo "engine match: $STOCKFISH is not installed: no figures"
    exit 0
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
bench=$(cd "$(dirname "$BENCH")" && pwd)/$(basename "$BENCH")
engine=$(cd "$(dirname "$ENGINE")" && pwd)/$(basename "$ENGINE")
relay=$(cd "$(dirname "$RELAY")" && pwd)/$(basename "$RELAY")

# The relays write to the log MATCH_LOG names when the engine starts.
for pair in "stockfish:$STOCKFISH" "torvex:$engine"; do
    name=${pair%%:*}
    printf '#!/bin/sh\nexec "%s" "${MATCH_LOG:-/dev/null}" %s "%s"\n' "$relay" "$name" "${pair#*:}" >"$WORK/$name"
    chmod +x "$WORK/$name"
done
echo 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' >"$WORK/start.epd"

echo "load before: $(uptime | sed 's/.*load average: //')"
MATCH_LOG="$WORK/tab.log" "$bench" match "$WORK/tab.log" "$WORK/stockfish" "$WORK/torvex" "$GAMES" m100 \
    >"$WORK/tab.out" 2>&1 || { cat "$WORK/tab.out"; echo "engine match: the tab's match failed" >&2; exit 1; }
grep '^tab:' "$WORK/tab.out"
MATCH_LOG="$WORK/runner.log" "$MATCH" --engine1 "$WORK/stockfish" --engine2 "$WORK/torvex" \
    --name1 stockfish --name2 Torvex --games "$GAMES" --tc m100 --openings "$WORK/start.epd" --pgn "$WORK/runner.pgn" \
    >"$WORK/runner.out" 2>&1 || { cat "$WORK/runner.out"; echo "engine match: engine-match failed" >&2; exit 1; }
grep ' vs ' "$WORK/runner.out" | sed 's/^/engine-match: /'
echo "load after: $(uptime | sed 's/.*load average: //')"
echo "time per move beyond the engines' thinking (best move to the next go, less the animation):"
"$bench" figures "match tab" "$WORK/tab.log" "engine-match" "$WORK/runner.log"
