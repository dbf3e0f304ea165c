#!/bin/bash
# Perft speed of the engine core beside Debian's stockfish ("go perft") on the same
# positions and depths. Both are timed from outside by the processor time of the run (user and
# system; both run on one thread, so on an idle machine it equals the wall clock, and on a busy
# one it is not inflated by waiting for a core), less the program's own start-up: the least time
# of three runs of the same position at depth 1 (stockfish loads its network at start, which
# would otherwise swamp the shorter runs). The depths make every run long beside that start-up. The ratio is engine nodes/s divided by stockfish nodes/s. The
# engine's own run also checks the published node counts (engine-perft without arguments).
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
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6|false"
  "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5|false"
  "position3|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|6|false"
  "position4|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|5|false"
  "position5|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|5|false"
  "position6|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|5|false"
  "zerez960|bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9|5|true"
)

# One run of each program; prints the node count.
run_engine() { "$PERFT" "$1" "$2" | awk '{print $2}'; }
run_stockfish() {
  printf 'setoption name UCI_Chess960 value %s\nposition fen %s\ngo perft %s\nquit\n' "$3" "$1" "$2" |
    "$STOCKFISH" 2>/dev/null | awk '/Nodes searched/ {print $3}'
}
# Seconds of one run; the program's node count goes to the file $OUT.
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
TIMEFORMAT='%3U %3S'
timed() {
  local cpu
  cpu=$( { time "$@" >"$OUT" 2>/dev/null; } 2>&1)
  awk -v t="$cpu" 'BEGIN { split(t, f, " "); printf "%.6f\n", f[1] + f[2] }'
}
# Least time of three depth-1 runs: the program's start-up on that position.
startup() {
  local best="" t
  for _ in 1 2 3; do
    t=$(timed "$@")
    best=$(awk -v x="$best" -v t="$t" 'BEGIN { print (x == "" || t < x) ? t : x }')
  done
  echo "$best"
}

echo "-- engine beside stockfish (processor time less start-up; load average $(cut -d' ' -f1 /proc/loadavg))"
printf '%-10s %5s %12s %12s %14s %14s %7s\n' position depth nodes sf-nodes engine-n/s stockfish-n/s ratio
total_e=0; total_s=0; total_n=0; total_sn=0; failed=0
for entry in "${positions[@]}"; do
  IFS='|' read -r name fen depth c960 <<<"$entry"
  e0=$(startup run_engine "$fen" 1)
  s0=$(startup run_stockfish "$fen" 1 "$c960")
  te=$(timed run_engine "$fen" "$depth")
  nodes=$(cat "$OUT")
  ts=$(timed run_stockfish "$fen" "$depth" "$c960")
  sfnodes=$(cat "$OUT")
  if [ -z "$nodes" ] || [ -z "$sfnodes" ] || [ "$nodes" != "$sfnodes" ]; then
    echo "$name: node counts differ (engine '${nodes}', stockfish '${sfnodes}')" >&2
    failed=1
    continue
  fi
  read -r e s < <(awk -v a="$te" -v a0="$e0" -v b="$ts" -v b0="$s0" \
    'BEGIN { e = a - a0; s = b - b0; printf "%.6f %.6f\n", (e > 0.001 ? e : 0.001), (s > 0.001 ? s : 0.001) }')
  read -r enps snps ratio < <(awk -v n="$nodes" -v sn="$sfnodes" -v e="$e" -v s="$s" \
    'BEGIN { printf "%.0f %.0f %.3f\n", n / e, sn / s, (n / e) / (sn / s) }')
  printf '%-10s %5s %12s %12s %14s %14s %7s\n' "$name" "$depth" "$nodes" "$sfnodes" "$enps" "$snps" "$ratio"
  total_e=$(awk -v x="$total_e" -v e="$e" 'BEGIN { print x + e }')
  total_s=$(awk -v x="$total_s" -v s="$s" 'BEGIN { print x + s }')
  total_n=$((total_n + nodes)); total_sn=$((total_sn + sfnodes))
done
awk -v n="$total_n" -v sn="$total_sn" -v e="$total_e" -v s="$total_s" \
  'BEGIN { printf "all positions: engine %.0f nodes/s, stockfish %.0f nodes/s, ratio %.3f\n", n / e, sn / s, (n / e) / (sn / s) }'
echo "load average after the runs: $(cut -d' ' -f1 /proc/loadavg)"
exit "$failed"
