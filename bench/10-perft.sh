#!/usr/bin/env bash
# Perft speed of the rules core beside Debian's stockfish ("go perft") on the same positions.
# Both must count the same nodes; the ratio compares nodes per second (ours / stockfish's).
# Needs $BUILD (the build folder). DEPTH_OFFSET=-1 gives a quicker run.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
PERFT="$BUILD/bin/perft"
STOCKFISH=${STOCKFISH:-/usr/games/stockfish}
OFFSET=${DEPTH_OFFSET:-0}

# name | FEN | depth | Zerez960 (0/1)
POSITIONS=(
  "start|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6|0"
  "kiwipete|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5|0"
  "position3|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|7|0"
  "position4|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|5|0"
  "position5|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|5|0"
  "position6|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|5|0"
  "z960-a|bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9|6|1"
  "z960-b|2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9|5|1"
  "z960-c|qbbnnrkr/2pp2pp/p7/1p2pp2/8/P3PP2/1PPP1KPP/QBBNNR1R w hf - 0 9|5|1"
)

if [ ! -x "$PERFT" ]; then
  echo "perft bench: $PERFT is not built" >&2
  exit 1
fi
have_stockfish=1
[ -x "$STOCKFISH" ] || { echo "perft bench: $STOCKFISH not found, printing our figures only"; have_stockfish=0; }

now_ns() { date +%s%N; }

# Stockfish's own start-up (its network file loads) is measured once and taken off its times.
sf_startup_ns=0
if [ $have_stockfish -eq 1 ]; then
  t0=$(now_ns)
  printf "position startpos\ngo perft 1\nquit\n" | "$STOCKFISH" >/dev/null
  sf_startup_ns=$(( $(now_ns) - t0 ))
fi

printf "%-10s %5s %13s %13s %10s %10s %7s\n" position depth ours stockfish "ours Mn/s" "sf Mn/s" ratio
total_nodes=0; total_ours_ns=0; total_sf_ns=0; mismatches=0
for entry in "${POSITIONS[@]}"; do
  IFS='|' read -r name fen depth z960 <<<"$entry"
  depth=$((depth + OFFSET))
  flag=(); [ "$z960" = 1 ] && flag=(--960)
  out=$("$PERFT" "${flag[@]}" "$fen" "$depth")
  nodes=$(awk '/^Nodes:/ {print $2}' <<<"$out")
  secs=$(awk '/^Time:/ {print $2}' <<<"$out")
  ours_ns=$(awk -v s="$secs" 'BEGIN { printf "%d", s * 1e9 }')
  sf_nodes="-"; sf_ns=0
  if [ $have_stockfish -eq 1 ]; then
    chess960=false; [ "$z960" = 1 ] && chess960=true
    t0=$(now_ns)
    sf_out=$(printf "setoption name UCI_Chess960 value %s\nposition fen %s\ngo perft %d\nquit\n" "$chess960" "$fen" "$depth" | "$STOCKFISH")
    sf_ns=$(( $(now_ns) - t0 - sf_startup_ns ))
    [ $sf_ns -gt 0 ] || sf_ns=1
    sf_nodes=$(awk '/^Nodes searched:/ {print $3}' <<<"$sf_out")
    [ "$sf_nodes" = "$nodes" ] || { mismatches=$((mismatches + 1)); echo "MISMATCH on $name: ours $nodes, stockfish $sf_nodes"; }
  fi
  awk -v n="$name" -v d="$depth" -v a="$nodes" -v b="$sf_nodes" -v t1="$ours_ns" -v t2="$sf_ns" 'BEGIN {
    o = a / t1 * 1000; s = (t2 > 0) ? b / t2 * 1000 : 0
    printf "%-10s %5d %13s %13s %10.1f %10.1f %7s\n", n, d, a, b, o, s, (s > 0) ? sprintf("%.2f", o / s) : "-" }'
  total_nodes=$((total_nodes + nodes)); total_ours_ns=$((total_ours_ns + ours_ns)); total_sf_ns=$((total_sf_ns + sf_ns))
done
awk -v n="$total_nodes" -v t1="$total_ours_ns" -v t2="$total_sf_ns" 'BEGIN {
  o = n / t1 * 1000; s = (t2 > 0) ? n / t2 * 1000 : 0
  printf "%-10s %5s %13d %13s %10.1f %10.1f %7s\n", "all", "", n, "", o, s, (s > 0) ? sprintf("%.2f", o / s) : "-"
  if (s > 0) printf "perft speed: %.0f%% of stockfish (target: at least 50%%)\n", 100 * o / s }'
[ $mismatches -eq 0 ]
