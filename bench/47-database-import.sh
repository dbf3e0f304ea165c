#!/usr/bin/env bash
# Importing PGN into a new native database: the seeded corpus of 100,000 games (comments,
# NAGs, variations, clocks) into a new database with dbtool, beside Scid (tkscid)
# importing the same file into a new base. Prints games per second of both and their
# ratio, the size on disk of both (our database with its search index, Scid's three base
# files), and the time to open the new database with its valid index and to open it
# when the index must be rebuilt. Then the same games in two other layouts, old Mac line
# ends (carriage returns only) and no blank lines at all, imported alike: their peak
# memory and time beside those of the line-feed file.
#
# With a real collection of games named by TQP_BENCH_PGN (see lib/real-collection.sh), then:
# its import beside Scid's on the same processors (TQP_BENCH_CPUS, see lib/same-cores.sh), in
# three alternating rounds with the load of each; the same games cut into eight files and
# imported as one import, and whether both databases hold the same rows. Target: ours at
# least 1.5 times as fast as Scid, several files as fast as one.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"
source "$(dirname "$0")/lib/same-cores.sh"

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
have_scid() { [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; }
if ! have_scid; then
  echo "scid: not installed"
else
  theirs=$("$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$CORPUS" 2>/dev/null)
  echo "$theirs" | sed 's/^/scid: /'
  read -r their_games their_seconds < <(echo "$theirs" | sed -n 's/^imported \([0-9]*\) games in \([0-9.]*\) s.*/\1 \2/p')
  their_rate=$(python3 -c "print(round($their_games / max($their_seconds, 1e-6)))")
  their_bytes=$(cat "$work"/scid.s* | wc -c)
  echo "scid: games per second: $their_rate"
  echo "scid: size on disk: $their_bytes bytes ($(( their_bytes / 1048576 )) MiB, .si4 .sg4 .sn4)"
  python3 -c "print('import speed ratio (ours / scid): %.2f' % ($our_rate / max($their_rate, 1)))"
  python3 -c "print('size ratio (ours / scid): %.2f' % ($our_bytes / max($their_bytes, 1)))"
  rm -f "$work"/scid.s*
fi

# ---- The real collection
source "$(dirname "$0")/lib/real-collection.sh"
[ -n "$REAL_PGN" ] || exit 0
echo "real collection: $REAL_PGN ($(( $(stat -c %s "$REAL_PGN") / 1048576 )) MiB), $CORES processors for each program"

# "seconds games cores-busy" of our import of the files into a new database $1.
ours_real() {
  local db=$1 out
  shift
  rm -rf "$db"* "$work/real-cache"
  out=$(on_cores /usr/bin/time -f 'cpu %U %S %e' "$BUILD/bin/dbtool" --cache "$work/real-cache" import "$db" "$@" 2>&1)
  python3 - "$out" <<'PY'
import re, sys
out = sys.argv[1]
seconds = re.search(r'^seconds: ([0-9.]+)', out, re.M).group(1)
games = re.search(r'^games imported: ([0-9]+)', out, re.M).group(1)
user, system, wall = map(float, re.search(r'^cpu ([0-9.]+) ([0-9.]+) ([0-9.]+)', out, re.M).groups())
print(seconds, games, '%.1f' % ((user + system) / max(wall, 1e-6)))
PY
}

# "seconds games cores-busy" of Scid's import of the file into a new base.
theirs_real() {
  local out
  rm -f "$work"/real-scid.s*
  out=$(on_cores /usr/bin/time -f 'cpu %U %S %e' "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/real-scid" "$REAL_PGN" 2>&1)
  python3 - "$out" <<'PY'
import re, sys
out = sys.argv[1]
games, seconds = re.search(r'^imported ([0-9]+) games in ([0-9.]+) s', out, re.M).groups()
user, system, wall = map(float, re.search(r'^cpu ([0-9.]+) ([0-9.]+) ([0-9.]+)', out, re.M).groups())
print(seconds, games, '%.1f' % ((user + system) / max(wall, 1e-6)))
PY
}

# The same games as eight files, cut where a game's first tag begins a line after a blank one.
python3 - "$REAL_PGN" "$work/piece" 8 <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
count = int(sys.argv[3])
cuts = [0]
for i in range(1, count):
    found = re.compile(rb'(?:\r\n|\r|\n)(?:\r\n|\r|\n)\[').search(data, max(cuts[-1], len(data) * i // count))
    if found:
        cuts.append(found.end() - 1)
cuts.append(len(data))
for i in range(len(cuts) - 1):
    open('%s%d.pgn' % (sys.argv[2], i), 'wb').write(data[cuts[i]:cuts[i + 1]])
PY
pieces=("$work"/piece*.pgn)

best() { printf '%s\n' "$@" | sort -g | head -1; }
one=() many=() scid=()
for round in 1 2 3; do
  read -r s1 g1 c1 < <(ours_real "$work/real-one.tqp" "$REAL_PGN")
  l1=$(load)
  read -r s2 g2 c2 < <(ours_real "$work/real-many.tqp" "${pieces[@]}")
  l2=$(load)
  one+=("$s1") many+=("$s2")
  line="round $round: ours $g1 games in $s1 s ($(python3 -c "print(round($g1 / $s1))") games/s, $c1 cores busy, load $l1);"
  line+=" ours from ${#pieces[@]} files $g2 games in $s2 s ($c2 cores busy, load $l2)"
  if have_scid; then
    read -r s3 g3 c3 < <(theirs_real)
    scid+=("$s3")
    line+="; scid $g3 games in $s3 s ($c3 cores busy, load $(load))"
  fi
  echo "$line"
done
b1=$(best "${one[@]}")
b2=$(best "${many[@]}")
echo "real collection, best of three: ours $b1 s from one file, $b2 s from ${#pieces[@]} files" \
  "($(python3 -c "print('%.2f' % ($b2 / $b1))") times the one file's time)"
if [ ${#scid[@]} -gt 0 ]; then
  b3=$(best "${scid[@]}")
  python3 -c "r = $b3 / $b1; print('real collection, import speed ratio (ours / scid): %.2f (%s)' % (r, 'target met' if r >= 1.5 else 'BELOW the target of 1.5'))"
fi
# Both imports hold the same rows, column by column, in every table.
python3 - "$work/real-one.tqp" "$work/real-many.tqp" <<'PY'
import sqlite3, sys
a, b = (sqlite3.connect(path) for path in sys.argv[1:])
same = all(a.execute('SELECT * FROM %s ORDER BY 1' % t).fetchall() == b.execute('SELECT * FROM %s ORDER BY 1' % t).fetchall()
           for t in ('games', 'players', 'events', 'sites', 'deleted'))
print('real collection, one file and %s files: %s' % ('several', 'the same rows' if same else 'ROWS DIFFER'))
PY
