#!/bin/bash
# Perft speed of the engine core beside Debian's stockfish ("go perft") on the same
# positions and depths. Both are timed from outside (wall clock, process start included);
# the ratio is engine nodes/s divided by stockfish nodes/s. The engine's own run also checks
# the published node counts (engine-perft without arguments).
set -uo pipefail
BUILD=${BUILD:-build}
PERFT="$BUILD/bin/engine-perft"
STOCKFISH=/usr/games/stockfish

if [ ! -x "$PERFT" ]; then
  echo "engine-perft not built ($PERFT)" >&2
  exit 1
fi

echo "-- engine-perft, published counts"
"$PERFT" || { echo "engine-perft: node counts differ from the published ones" >&2; exit 1; }

if [ ! -x "$STOCKFISH" ]; then
  echo "stockfish not installed: no comparison"
  exit 0
fi

positions=(
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|5|false"
  "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|4|false"
  "position3|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|5|false"
  "position4|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|4|false"
  "position5|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|4|false"
  "position6|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|4|false"
  "zerez960|bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9|5|true"
)

now() { date +%s.%N; }

echo "-- engine beside stockfish (wall clock)"
printf '%-10s %5s %12s %12s %14s %14s %7s\n' position depth nodes sf-nodes engine-n/s stockfish-n/s ratio
total_e=0; total_s=0; total_n=0; total_sn=0
for entry in "${positions[@]}"; do
  IFS='|' read -r name fen depth c960 <<<"$entry"
  t0=$(now)
  nodes=$("$PERFT" "$fen" "$depth" | awk '{print $2}')
  t1=$(now)
  sfnodes=$(printf 'setoption name UCI_Chess960 value %s\nposition fen %s\ngo perft %s\nquit\n' "$c960" "$fen" "$depth" |
    "$STOCKFISH" 2>/dev/null | awk '/Nodes searched/ {print $3}')
  t2=$(now)
  read -r enps snps ratio < <(awk -v n="$nodes" -v sn="$sfnodes" -v a="$t0" -v b="$t1" -v c="$t2" \
    'BEGIN { e = n / (b - a); s = sn / (c - b); printf "%.0f %.0f %.3f\n", e, s, e / s }')
  printf '%-10s %5s %12s %12s %14s %14s %7s\n' "$name" "$depth" "$nodes" "$sfnodes" "$enps" "$snps" "$ratio"
  total_e=$(awk -v x="$total_e" -v a="$t0" -v b="$t1" 'BEGIN { print x + b - a }')
  total_s=$(awk -v x="$total_s" -v b="$t1" -v c="$t2" 'BEGIN { print x + c - b }')
  total_n=$((total_n + nodes)); total_sn=$((total_sn + sfnodes))
done
awk -v n="$total_n" -v sn="$total_sn" -v e="$total_e" -v s="$total_s" \
  'BEGIN { printf "all positions: engine %.0f nodes/s, stockfish %.0f nodes/s, ratio %.3f\n", n / e, sn / s, (n / e) / (sn / s) }'
