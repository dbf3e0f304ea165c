# Sourced by the benchmarks over a million games (after pgn-corpus.sh): the corpus's own seed
# and nine more of the generator, imported once into a native database kept in the build's
# bench-data folder ($BIG, its tag cache $BIG_CACHE). million_scid imports the same games
# once into a Scid base ($BIG_SCID) for the peer's figures. The nine extra PGN files are
# removed once both are made.
BIG="$DATA/search-1000000.tqp"
BIG_CACHE="$DATA/search-1000000-cache"
BIG_SCID="$DATA/scid-1000000"

# The ten PGN files, the corpus's own first (so that its first game is among the million).
million_pgn() {
  BIG_PGN=("$CORPUS")
  local seed file
  for seed in $(seq 1 9); do
    file="$DATA/pgn-corpus-$GAMES-$seed.pgn"
    if [ ! -s "$file" ]; then
      "$BUILD/bin/pgn-corpus" "$GAMES" "$seed" "$file.tmp" >/dev/null
      mv "$file.tmp" "$file"
    fi
    BIG_PGN+=("$file")
  done
}

million_tidy() {
  if [ -f "$BIG.done" ] && { [ -f "$BIG_SCID.done" ] || [ -z "${1:-}" ]; }; then
    rm -f "$DATA"/pgn-corpus-"$GAMES"-[1-9].pgn
  fi
}

# Makes $BIG once; prints how long the import took when it runs.
million_native() {
  if [ ! -f "$BIG.done" ]; then
    rm -rf "$BIG" "$BIG_CACHE"
    million_pgn
    local start=$SECONDS
    "$BUILD/bin/dbtool" --cache "$BIG_CACHE" import "$BIG" "${BIG_PGN[@]}" >/dev/null
    touch "$BIG.done"
    echo "1,000,000 games imported in $((SECONDS - start)) s: $(( $(stat -c %s "$BIG") / 1048576 )) MiB"
  fi
  million_tidy "${1:-}"
}

# Makes $BIG_SCID once with tkscid ($1); returns non-zero when Scid is missing or fails.
million_scid() {
  local tkscid=$1
  if [ ! -f "$BIG_SCID.done" ]; then
    rm -f "$BIG_SCID".*
    million_pgn
    local start=$SECONDS
    "$tkscid" "$(dirname "${BASH_SOURCE[0]}")/../scid_import_all.tcl" "$BIG_SCID" "${BIG_PGN[@]}" >/dev/null || return 1
    touch "$BIG_SCID.done"
    echo "1,000,000 games imported into Scid in $((SECONDS - start)) s"
  fi
  million_tidy scid
}
