#!/bin/bash
# The engine's signature: total nodes of fixed-depth searches over a fixed set of positions
# ("benchd"); any change of search or evaluation shows up as a new number.
# With "--matches [GAMES]" it also plays the strength matches against Debian's toga2, glaurung
# and stockfish at 10 s + 0.1 s per game with the project's match runner (Hash 64 MB, one thread,
# openings of the project's opening table); that takes hours, so it is opt-in.
set -u
BUILD=${BUILD:-build}
# The coprocess below takes the name ENGINE for its descriptors: the program is PROGRAM.
PROGRAM="$BUILD/bin/Torvex15.4-engine"
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$PROGRAM" ]; then
    echo "engine-strength: $PROGRAM not built" >&2
    exit 1
fi
DEPTH=${DEPTH:-10}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cat >"$WORK/positions.txt" <<'POSITIONS'
rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1
r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3
r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 8
2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1PQ2PPP/2R2RK1 w - - 0 14
8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1
4k3/1p3pp1/p1p4p/8/1P1P4/P3K3/5PPP/8 w - - 0 30
6k1/5ppp/8/8/3r4/8/5PPP/3R2K1 w - - 0 40
POSITIONS
coproc ENGINE { "$PROGRAM" 2>&1; }
printf 'uci\nsetoption name Hash value 64\nisready\nbenchd %s %s\n' "$DEPTH" "$WORK/positions.txt" >&"${ENGINE[1]}"
out=""
# The engine reads its input while it searches, so "quit" waits for the end of the run.
while read -r line <&"${ENGINE[0]}"; do
    out+="$line"$'\n'
    [ "$line" = "complete." ] && break
done
echo "quit" >&"${ENGINE[1]}"
wait
nodes=0
ms=0
while read -r line; do
    case "$line" in
    [0-9]*" t="*)
        for field in $line; do
            case "$field" in
            nodes=*) nodes=$((nodes + ${field#nodes=})) ;;
            time=*) ms=$((ms + ${field#time=})) ;;
            esac
        done
        ;;
    esac
done <<<"$out"
echo "engine-strength signature (benchd depth $DEPTH, 8 positions): nodes $nodes time $ms ms nps $((ms > 0 ? nodes * 1000 / ms : nodes))"

if [ "${1:-}" = "--matches" ]; then
    GAMES=${2:-100}
    MATCH="$BUILD/bin/engine-match"
    if [ ! -x "$MATCH" ]; then
        echo "engine-strength: $MATCH not built: no matches" >&2
        exit 1
    fi
    # The openings are positions of the project's opening table, taken in an order drawn with a
    # fixed seed; each is played with both colours.
    ECO="$ROOT/resources/eco/openings.tsv"
    for opponent in toga2 glaurung stockfish; do
        if [ ! -x "/usr/games/$opponent" ]; then
            echo "engine-strength: /usr/games/$opponent is not installed: no match against it"
            continue
        fi
        extra=()
        case "$opponent" in
        toga2) extra=(--option2 "Number of Threads=1") ;;
        glaurung | stockfish) extra=(--option2 Threads=1) ;;
        esac
        "$MATCH" --engine1 "$PROGRAM" --engine2 "/usr/games/$opponent" --name1 Torvex --name2 "$opponent" \
            --games "$GAMES" --tc 10+0.1 --option1 Hash=64 --option2 Hash=64 "${extra[@]}" \
            --openings "$ECO" --shuffle --seed 11 -c "${CONCURRENCY:-2}" --pgn "$WORK/$opponent.pgn" \
            | sed -n '/ vs /,$p'
    done
fi
