#!/usr/bin/env bash
# Engine analysis lines: UCI "info" lines read into analysis lines per second on one core, over lines
# recorded from stockfish (MultiPV 4, principal variations of at least 20 moves), beside the rate at
# which stockfish printed such lines while they were recorded. Reading must outpace the engine by far,
# so that MultiPV output never backs up the application's main thread. Target: 50,000 lines/s.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
BENCH="$BUILD/bin/analysis-bench"
STOCKFISH=/usr/games/stockfish
POSITIONS="$(cd "$(dirname "$0")" && pwd)/engine-positions.epd"
DATA="$BUILD/bench-data"
RECORDED="$DATA/stockfish-multipv4-lines.txt"
RATE="$DATA/stockfish-multipv4-rate.txt"
MOVETIME=${ANALYSIS_BENCH_MOVETIME:-3000}
[ -x "$BENCH" ] || { echo "65-analysis-lines: $BENCH is not built"; exit 1; }
[ -x "$STOCKFISH" ] || { echo "65-analysis-lines: stockfish is not installed"; exit 0; }
mkdir -p "$DATA"

# Records once per build folder: every info line of a MultiPV 4 search per position, keeping those
# whose principal variation holds at least 20 moves; stockfish's own rate counts every pv line it
# printed over the search time it reported.
if [ ! -s "$RECORDED" ] || [ ! -s "$RATE" ]; then
  : >"$RECORDED.tmp"
  printed=0
  milliseconds=0
  while read -r fen; do
    [ -n "$fen" ] || continue
    output=$(
      {
        printf 'uci\nsetoption name MultiPV value 4\nsetoption name Threads value 1\nisready\n'
        printf 'position fen %s\ngo movetime %s\n' "$fen" "$MOVETIME"
        sleep "$(awk -v ms="$MOVETIME" 'BEGIN { print ms / 1000 + 0.5 }')"
        printf 'quit\n'
      } | "$STOCKFISH"
    )
    pv_lines=$(grep -c '^info .* pv ' <<<"$output" || true)
    last_time=$(grep '^info .* pv ' <<<"$output" | tail -1 | sed -n 's/.* time \([0-9]*\).*/\1/p')
    printed=$((printed + pv_lines))
    milliseconds=$((milliseconds + ${last_time:-0}))
    grep '^info .* pv ' <<<"$output" | awk -v fen="$fen" '{
      for (i = 1; i <= NF; ++i) if ($i == "pv") break
      if (NF - i >= 20) print fen "\t" $0
    }' >>"$RECORDED.tmp"
  done <"$POSITIONS"
  mv "$RECORDED.tmp" "$RECORDED"
  awk -v n="$printed" -v ms="$milliseconds" 'BEGIN { printf "%.0f %d %d\n", n * 1000 / (ms > 0 ? ms : 1), n, ms }' >"$RATE"
fi

read -r stockfish_rate stockfish_lines stockfish_ms <"$RATE"
echo "recorded: $(wc -l <"$RECORDED") info lines of at least 20 moves from stockfish, MultiPV 4, $(grep -c . "$POSITIONS") positions"
ours=$(taskset -c 0 "$BENCH" "$RECORDED" 2 2>/dev/null || "$BENCH" "$RECORDED" 2)
echo "ours: $ours"
our_rate=$(sed -n 's/.*; \([0-9]*\) lines\/s.*/\1/p' <<<"$ours")
echo "stockfish printed $stockfish_lines pv lines in $stockfish_ms ms of search: $stockfish_rate lines/s"
awk -v a="$our_rate" -v b="$stockfish_rate" 'BEGIN { printf "reading over printing: %.0f times; target 50000 lines/s: %s\n", a / (b > 0 ? b : 1), (a >= 50000 ? "met" : "missed") }'
