#!/usr/bin/env bash
# Importing PGN into a new native database: the seeded corpus of 100,000 games (comments,
# NAGs, variations, clocks) into a new database with dbtool, beside Scid (tkscid)
# importing the same file into a new base. Prints games per second of both and their
# ratio, the size on disk of both (our database with its search index, Scid's three base
# files), and the time to open the new database with its valid index and to open it
# when the index must be rebuilt. Then the same games in two other layouts, old Mac line
# ends (carriage returns only) and no blank lines at all, imported alike: their peak
# memory and time beside those of the line-feed file.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dbtool() { "$BUILD/bin/dbtool" --cache "$work/cache" "$@"; }

# An import with its peak memory (KiB) from GNU time; prints the tool's lines.
import_measured() { # database pgn
  /usr/bin/time -f 'peak KiB: %M' -o "$work/time.txt" "$BUILD/bin/dbtool" --cache "$work/cache" \
    import "$1" "$2" 2>/dev/null
  cat "$work/time.txt"
}

ours=$(import_measured "$work/new.tqp" "$CORPUS")
echo "$ours" | sed 's/^/ours: /'
our_rate=$(echo "$ours" | sed -n 's/^games per second: //p')
our_peak=$(echo "$ours" | sed -n 's/^peak KiB: //p')
our_seconds=$(echo "$ours" | sed -n 's/^seconds: //p')

info=$(dbtool info "$work/new.tqp" 2>/dev/null)
index_file=$(echo "$info" | sed -n 's/^index file: \(.*\) (.*$/\1/p')
our_bytes=$(( $(stat -c %s "$work/new.tqp") + $(stat -c %s "$index_file") ))
echo "ours: size on disk: $our_bytes bytes ($(( our_bytes / 1048576 )) MiB, database and index)"
echo "ours: open with a valid index: $(echo "$info" | sed -n 's/^opened with its index in: //p')"
echo "$info" | grep '^index:' | sed 's/^/ours: /'
rm -f "$index_file"
rebuilt=$(dbtool info "$work/new.tqp" 2>/dev/null)
echo "ours: open and rebuild the index: $(echo "$rebuilt" | sed -n 's/^opened with its index in: //p')"

# The other layouts: the same games, so the same work.
tr '\n' '\r' <"$CORPUS" >"$work/cr.pgn"
grep -v '^$' "$CORPUS" >"$work/noblank.pgn" || true
for layout in cr noblank; do
  layout_lines=$(import_measured "$work/$layout.tqp" "$work/$layout.pgn")
  games=$(echo "$layout_lines" | sed -n 's/^games imported: //p')
  peak=$(echo "$layout_lines" | sed -n 's/^peak KiB: //p')
  seconds=$(echo "$layout_lines" | sed -n 's/^seconds: //p')
  label=$([ "$layout" = cr ] && echo "carriage returns only" || echo "no blank lines")
  echo "ours ($label): ${games:-?} games, $seconds s, peak $(( peak / 1024 )) MiB"
  python3 -c "print('ours ($label) / line feeds: memory %.2f, time %.2f' % ($peak / max($our_peak, 1), $seconds / max($our_seconds, 1e-6)))"
  rm -f "$work/$layout.pgn" "$work/$layout.tqp"*
done
echo "ours (line feeds): peak $(( our_peak / 1024 )) MiB, $our_seconds s"

TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
if [ ! -x "$TKSCID" ] || [ ! -f "$SCID_TOOLS/scid_import.tcl" ]; then
  echo "scid: not installed"
  exit 0
fi
theirs=$("$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$CORPUS" 2>/dev/null)
echo "$theirs" | sed 's/^/scid: /'
read -r their_games their_seconds < <(echo "$theirs" | sed -n 's/^imported \([0-9]*\) games in \([0-9.]*\) s.*/\1 \2/p')
their_rate=$(python3 -c "print(round($their_games / max($their_seconds, 1e-6)))")
their_bytes=$(cat "$work"/scid.s* | wc -c)
echo "scid: games per second: $their_rate"
echo "scid: size on disk: $their_bytes bytes ($(( their_bytes / 1048576 )) MiB, .si4 .sg4 .sn4)"
python3 -c "print('import speed ratio (ours / scid): %.2f' % ($our_rate / max($their_rate, 1)))"
python3 -c "print('size ratio (ours / scid): %.2f' % ($our_bytes / max($their_bytes, 1)))"
