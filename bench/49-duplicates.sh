#!/usr/bin/env bash
# The duplicate search where every game is stored several times: the seeded corpus of
# 100,000 games imported three times into one database (every game has two extra copies, so
# 200,000 duplicates plus any the corpus holds itself), then the bench database of 1,000,000
# games (made once and kept in the build's bench-data folder). Prints our count and time and,
# for both, Scid's (tkscid's duplicate search with the same players, colours, year, result and
# moves) on the same games in the same run. Scid's "-players Yes" asks for the very same names,
# as ours does; any other value there compares only the start of each surname, which pairs
# every generated "Player N" with every other and takes Scid hours on a million games.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TIMEOUT=${SCID_TIMEOUT:-600}

# "count seconds" of our duplicate search over database $2 (tag cache $1).
ours() {
  "$BUILD/bin/dbtool" --cache "$1" duplicates "$2" 2>&1 >/dev/null | sed -n 's/^duplicates: \([0-9]*\) in \([0-9.]*\) s$/\1 \2/p'
}

"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/tripled.tqp" "$CORPUS" "$CORPUS" "$CORPUS" >/dev/null 2>&1
read -r count seconds < <(ours "$work/cache" "$work/tripled.tqp")
verdict=$([ "$count" -ge $((2 * GAMES)) ] && echo "every extra copy found" || echo "COPIES MISSED")
echo "300,000 games (the corpus three times), ours: $count duplicates in $seconds s ($verdict)"

cat > "$work/dupes.tcl" <<'TCL'
set db [sc_base open [lindex $argv 0]]
set t0 [clock milliseconds]
set n [sc_base duplicates $db -players Yes -colors 1 -year 1 -result 1 -moves 1]
puts "$n [expr {([clock milliseconds] - $t0) / 1000.0}]"
sc_base close $db
TCL
# "count seconds" of Scid's duplicate search over a copy of Scid base $1 (the search marks
# the duplicates it finds as deleted), or nothing when it gives no answer in time.
theirs() {
  rm -f "$work/copy".*
  local file
  for file in "$1".*; do cp "$file" "$work/copy.${file##*.}"; done
  timeout "$SCID_TIMEOUT" "$TKSCID" "$work/dupes.tcl" "$work/copy" 2>/dev/null || true
  rm -f "$work/copy".*
}

# Scid's count of the corpus three times stays far below ours: it pairs copies that carry
# comments or variations only rarely (stripped of them, it finds every copy).
if [ -x "$TKSCID" ]; then
  "$TKSCID" "$(dirname "$0")/scid_import_all.tcl" "$work/scid" "$CORPUS" "$CORPUS" "$CORPUS" >/dev/null 2>&1
  if answer=$(timeout "$SCID_TIMEOUT" "$TKSCID" "$work/dupes.tcl" "$work/scid" 2>/dev/null); then
    read -r their_count their_seconds <<<"$answer"
    echo "300,000 games, scid: $their_count duplicates in $their_seconds s"
  else
    echo "300,000 games, scid: no answer within $SCID_TIMEOUT s"
  fi
else
  echo "scid: not installed"
fi

source "$(dirname "$0")/lib/million-games.sh"
million_native
read -r count seconds < <(ours "$BIG_CACHE" "$BIG")
echo "1,000,000 games, ours: $count duplicates in $seconds s"
if [ -x "$TKSCID" ] && million_scid "$TKSCID"; then
  their_count="" their_seconds=""
  read -r their_count their_seconds < <(theirs "$BIG_SCID") || true
  if [ -n "${their_count:-}" ]; then
    agree=$([ "$count" = "$their_count" ] && echo "counts agree" || echo "COUNTS DIFFER")
    speed=$(python3 -c "print('within Scid' if $seconds <= $their_seconds else 'SLOWER than Scid')")
    echo "1,000,000 games, scid: $their_count duplicates in $their_seconds s ($agree, $speed)"
  else
    echo "1,000,000 games, scid: no answer within $SCID_TIMEOUT s"
  fi
fi
