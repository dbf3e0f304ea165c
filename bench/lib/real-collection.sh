# Sourced by the database benchmarks that also run on a real collection of games: a large PGN
# file the user names in TQP_BENCH_PGN (nothing of the kind is in the repository). Sets
# REAL_PGN, or prints where such a file can be had and leaves it empty; the caller skips its
# real-collection part then and goes on.
REAL_PGN=${TQP_BENCH_PGN:-}
if [ -n "$REAL_PGN" ] && [ ! -s "$REAL_PGN" ]; then
  echo "TQP_BENCH_PGN names '$REAL_PGN', which is missing or empty: the real-collection figures are skipped"
  REAL_PGN=""
elif [ -z "$REAL_PGN" ]; then
  echo "real collection skipped: set TQP_BENCH_PGN to a large PGN file of real games, for example" \
    "book_1.02.pgn (145,716 games, public domain) from the original tarball of Debian's gnuchess-book" \
    "source package (apt-get source gnuchess-book)"
fi
