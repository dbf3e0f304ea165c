#!/usr/bin/env bash
# The native database's stored records: the seeded corpus of 100,000 games (comments,
# clocks, NAGs, variations) encoded into the two records per game and decoded back into
# games, with and without their search-index signatures. Beside it Scid (tkscid) on the
# same file: its import (PGN reading, encoding and writing its base) and the loading of
# every game of the base it made, with the ratio of each of our decoding figures to it.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

ours=$("$BUILD/bin/record-bench" "$CORPUS" 2>/dev/null)
echo "$ours" | sed 's/^/ours: /'
our_decode=$(echo "$ours" | sed -n 's/^decode: games per second: //p')
our_signatures=$(echo "$ours" | sed -n 's/^decode with signatures: games per second: //p')

TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
if [ ! -x "$TKSCID" ]; then
  echo "scid: not installed"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/records.tcl" <<'TCL'
set base [lindex $argv 0]; set pgn [lindex $argv 1]
set t0 [clock microseconds]
set db [sc_base create SCID4 $base]
sc_base import $db $pgn
set t1 [clock microseconds]
set n [sc_base numGames $db]
puts "import: games per second: [expr {round($n / (($t1 - $t0) / 1e6))}]"
sc_base switch $db
set t0 [clock microseconds]
for {set i 1} {$i <= $n} {incr i} { sc_game load $i }
set t1 [clock microseconds]
puts "decode: games per second: [expr {round($n / (($t1 - $t0) / 1e6))}]"
sc_base close $db
TCL
theirs=$("$TKSCID" "$work/records.tcl" "$work/corpus" "$CORPUS" 2>/dev/null)
echo "$theirs" | sed 's/^/scid: /'
their_decode=$(echo "$theirs" | sed -n 's/^decode: games per second: //p')
python3 -c "print('decode ratio (ours / scid): %.2f' % ($our_decode / max($their_decode, 1)))"
# Scid keeps no search signatures to build while it loads: its loading is the peer of our
# decoding with them, which the index worker does for every game.
echo "decode with signatures: ours $our_signatures, scid (loading) $their_decode games per second (target 100000)"
python3 -c "print('decode with signatures ratio (ours / scid): %.2f' % ($our_signatures / max($their_decode, 1)))"
