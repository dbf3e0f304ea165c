#!/bin/bash
# Fixed-depth searches of a few middle-game positions through the search test tool: prints nodes,
# time and nodes per second of each, and the total. Node counts are the search's signature.
set -u
BUILD=${BUILD:-build}
TOOL="$BUILD/bin/engine-search-test"
if [ ! -x "$TOOL" ]; then
    echo "engine-search: $TOOL not built" >&2
    exit 1
fi
DEPTH=${DEPTH:-14}
positions=(
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
)
coproc ENGINE { "$TOOL"; }
total_nodes=0
total_ms=0
for fen in "${positions[@]}"; do
    echo "position fen $fen" >&"${ENGINE[1]}"
    echo "go depth $DEPTH" >&"${ENGINE[1]}"
    while read -r line <&"${ENGINE[0]}"; do
        case "$line" in
        "info time "*)
            set -- $line
            ms=$3
            nodes=$7
            ;;
        bestmove*) break ;;
        esac
    done
    nps=$((ms > 0 ? nodes * 1000 / ms : nodes))
    echo "engine-search depth $DEPTH: nodes $nodes time $ms ms nps $nps"
    total_nodes=$((total_nodes + nodes))
    total_ms=$((total_ms + ms))
done
echo "quit" >&"${ENGINE[1]}"
wait
echo "engine-search total: nodes $total_nodes time $total_ms ms nps $((total_ms > 0 ? total_nodes * 1000 / total_ms : total_nodes))"
