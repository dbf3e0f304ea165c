# Sourced by the PGN benchmarks: the seeded corpus of 100,000 generated games (comments, NAGs,
# variations, clocks) they all read, made once per build folder.
: "${BUILD:?BUILD must name the build folder}"
GAMES=100000
SEED=20240601
DATA="$BUILD/bench-data"
CORPUS="$DATA/pgn-corpus-$GAMES-$SEED.pgn"
mkdir -p "$DATA"
if [ ! -s "$CORPUS" ]; then
  "$BUILD/bin/pgn-corpus" "$GAMES" "$SEED" "$CORPUS.tmp"
  mv "$CORPUS.tmp" "$CORPUS"
fi
echo "corpus: $GAMES games, $(( $(stat -c %s "$CORPUS") / 1048576 )) MiB (seed $SEED)"
