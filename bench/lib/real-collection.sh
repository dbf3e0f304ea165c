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

# The real collection's databases, made once in the build's bench-data folder ($DATA, from
# pgn-corpus.sh): real_native imports it into a native database ($REAL_DB, its tag cache
# $REAL_CACHE), real_scid with tkscid ($1) into a Scid base ($REAL_SCID); real_scid returns
# non-zero when Scid is missing or fails.
if [ -n "$REAL_PGN" ]; then
  REAL_NAME=$(basename "$REAL_PGN" .pgn)
  REAL_DB="$DATA/real-$REAL_NAME.tqp"
  REAL_CACHE="$DATA/real-$REAL_NAME-cache"
  REAL_SCID="$DATA/scid-real-$REAL_NAME"
fi

real_native() {
  if [ ! -f "$REAL_DB.done" ] || [ "$REAL_PGN" -nt "$REAL_DB.done" ]; then
    rm -rf "$REAL_DB" "$REAL_CACHE"
    "$BUILD/bin/dbtool" --cache "$REAL_CACHE" import "$REAL_DB" "$REAL_PGN" >/dev/null
    touch "$REAL_DB.done"
  fi
}

real_scid() {
  local tkscid=$1
  [ -x "$tkscid" ] || return 1
  if [ ! -f "$REAL_SCID.done" ] || [ "$REAL_PGN" -nt "$REAL_SCID.done" ]; then
    rm -f "$REAL_SCID".*
    "$tkscid" "$(dirname "${BASH_SOURCE[0]}")/../scid_import.tcl" "$REAL_SCID" "$REAL_PGN" >/dev/null 2>&1 || return 1
    touch "$REAL_SCID.done"
  fi
}

# Both programs pinned to the same cores where taskset is there (REAL_CORES, 12-14 by default on
# a machine with more than 14 cores, else all of them), and the machine's load beside the figures.
REAL_PIN=()
if command -v taskset >/dev/null; then
  cores=$(nproc)
  REAL_PIN=(taskset -c "${REAL_CORES:-$([ "$cores" -gt 14 ] && echo 12-14 || echo 0-$((cores - 1)))}")
fi
real_load() { uptime | sed 's/.*load average: /load /'; }

# Keeps in the array named $1, at $2, the least of its value and $3 (a number; nothing when
# empty or "-"): the best of the rounds.
keep_least() {
  local -n least=$1
  [ -n "$3" ] && [ "$3" != - ] || return 0
  if [ -z "${least[$2]:-}" ] || python3 -c "import sys; sys.exit(0 if $3 < ${least[$2]} else 1)"; then
    least[$2]=$3
  fi
}
