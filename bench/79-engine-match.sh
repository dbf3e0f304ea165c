#!/bin/bash
# The match tab's own time per move beside ucimatch.py's, stockfish against our engine in a 4-game
# match at 100 ms per move, colours swapped (MATCH_GAMES to change the count). Each engine runs
# behind a relay that stamps its "bestmove" and "go" lines; a move's time is the span from one
# engine's best move to the other engine's "go" in the same game, less the board's move animation
# in the tab (ucimatch.py has none). ucimatch.py's span holds its referee's rules check, as ours
# holds the tab's.
set -u
BUILD=${BUILD:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH="$BUILD/bin/match-bench"
RELAY="$BUILD/bin/uci-relay"
ENGINE="$BUILD/bin/DeepTorvex15.4-engine"
STOCKFISH=/usr/games/stockfish
GAMES=${MATCH_GAMES:-4}
for program in "$BENCH" "$RELAY" "$ENGINE"; do
    [ -x "$program" ] || { echo "engine match: $program not built" >&2; exit 1; }
done
[ -x "$STOCKFISH" ] || { echo "engine match: $STOCKFISH not installed" >&2; exit 1; }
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
MATCH_LOG="$WORK/ucimatch.log" python3 "$ROOT/bench/ucimatch.py" -e1 "$WORK/stockfish" -e2 "$WORK/torvex" \
    --name1 stockfish --name2 Torvex -n "$GAMES" --movetime 100 --openings "$WORK/start.epd" --pgn "$WORK/ucimatch.pgn" \
    >"$WORK/ucimatch.out" 2>&1 || { cat "$WORK/ucimatch.out"; echo "engine match: ucimatch.py failed" >&2; exit 1; }
grep ' vs ' "$WORK/ucimatch.out" | sed 's/^/ucimatch.py: /'
echo "load after: $(uptime | sed 's/.*load average: //')"
echo "time per move beyond the engines' thinking (best move to the next go, less the animation):"
"$bench" figures "match tab" "$WORK/tab.log" "ucimatch.py" "$WORK/ucimatch.log"
