# Sourced by the opening tree benchmarks: 100,000 games generated along the opening index's
# lines, made once per build folder ($PGN).
: "${BUILD:?BUILD must name the build folder}"
GAMES=100000
SEED=27
DATA="$BUILD/bench-data"
PGN="$DATA/index-lines-$GAMES-$SEED.pgn"
mkdir -p "$DATA"
if [ ! -s "$PGN" ]; then
  "$BUILD/bin/opening-tree-bench" games "$GAMES" "$SEED" "$PGN.tmp"
  mv "$PGN.tmp" "$PGN"
fi
