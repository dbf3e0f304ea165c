#!/usr/bin/env bash
# Exporting a whole database as PGN: `dbtool export` (the application's PGN exporter) beside
# Scid's scidpgn writing the same games from a Scid base, in one run. First the seeded corpus
# of 100,000 games imported into both; then the bench databases of 1,000,000 games (made once
# and kept in the build's bench-data folder). Prints the seconds of both, their ratio (target:
# at most 1) and the games each wrote.
#
# With a real collection of games named by TQP_BENCH_PGN (see lib/real-collection.sh), then:
# the games that reach the Najdorf (after 5...a6), exported as the window exports its game
# list as PGN, sorted by White and sorted by number, beside Scid's export of the same games,
# in three alternating rounds with the load of each (on the processors of TQP_BENCH_CPUS, see
# lib/same-cores.sh). Target: any order as fast as the number order.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"
source "$(dirname "$0")/lib/same-cores.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCIDPGN=$(command -v scidpgn || echo /usr/games/scidpgn)
SCID_TOOLS=${SCID_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
have_scid() { [ -x "$TKSCID" ] && [ -f "$SCIDPGN" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; }

# "games seconds" of our export of database $2 (tag cache $1).
ours() {
  local out
  out=$("$BUILD/bin/dbtool" --cache "$1" export "$2" "$work/ours.pgn" 2>/dev/null)
  echo "$(echo "$out" | sed -n 's/^games exported: //p') $(echo "$out" | sed -n 's/^seconds: //p')"
}

# "games seconds" of scidpgn over Scid base $1 (run by tkscid: the script restarts itself
# through a tkscid on the PATH otherwise).
theirs() {
  python3 - "$TKSCID" "$SCIDPGN" "$1" "$work/scid.pgn" <<'PY'
import subprocess, sys, time
tkscid, script, base, out = sys.argv[1:]
start = time.monotonic()
with open(out, "wb") as target:
    subprocess.run([tkscid, script, base], check=True, stdout=target, stderr=subprocess.DEVNULL)
seconds = time.monotonic() - start
games = sum(1 for line in open(out, "rb") if line.startswith(b"[Event "))
print(games, f"{seconds:.3f}")
PY
}

compare() {
  local label=$1 cache=$2 db=$3 scid=$4
  read -r our_games our_seconds < <(ours "$cache" "$db")
  echo "$label, ours: $our_games games in $our_seconds s ($(( $(stat -c %s "$work/ours.pgn") / 1048576 )) MiB)"
  rm -f "$work/ours.pgn"
  if ! have_scid; then
    echo "$label, scid: not installed"
    return
  fi
  read -r their_games their_seconds < <(theirs "$scid")
  echo "$label, scid (scidpgn): $their_games games in $their_seconds s ($(( $(stat -c %s "$work/scid.pgn") / 1048576 )) MiB)"
  rm -f "$work/scid.pgn"
  python3 -c "r = $our_seconds / max($their_seconds, 1e-6); print('$label, export time ratio (ours / scid): %.2f (%s)' % (r, 'within' if r <= 1 else 'OVER'))"
}

"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/corpus.tqp" "$CORPUS" >/dev/null 2>&1
if have_scid; then
  "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$CORPUS" >/dev/null 2>&1
fi
compare "100,000 games" "$work/cache" "$work/corpus.tqp" "$work/scid"

source "$(dirname "$0")/lib/million-games.sh"
million_native scid
if have_scid; then
  million_scid "$TKSCID"
fi
compare "1,000,000 games" "$BIG_CACHE" "$BIG" "$BIG_SCID"

# ---- The real collection
source "$(dirname "$0")/lib/real-collection.sh"
[ -n "$REAL_PGN" ] || exit 0
NAJDORF="rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6"
echo "real collection: $REAL_PGN, the games after 5...a6 of the Najdorf, $CORES processors for each program"
"$BUILD/bin/dbtool" --cache "$work/real-cache" import "$work/real.tqp" "$REAL_PGN" >/dev/null 2>&1
if have_scid; then
  "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/real-scid" "$REAL_PGN" >/dev/null 2>&1
fi

# "games seconds" of our export of the filter sorted by column $1 ("White" or 1, the number).
ours_filter() {
  local out
  out=$(on_cores "$BUILD/bin/dbtool" --cache "$work/real-cache" export "$work/real.tqp" "$work/filter.pgn" \
    --filter "position:\"$NAJDORF\"" --sort "$1" 2>/dev/null)
  echo "$(echo "$out" | sed -n 's/^games exported: //p') $(echo "$out" | sed -n 's/^seconds: //p')"
}

best() { printf '%s\n' "$@" | sort -g | head -1; }
by_white=() by_number=() scid=()
for round in 1 2 3; do
  read -r g1 s1 < <(ours_filter White)
  l1=$(load)
  read -r g2 s2 < <(ours_filter 1)
  l2=$(load)
  by_white+=("$s1") by_number+=("$s2")
  line="round $round: ours sorted by White $g1 games in $s1 s (load $l1), by number $g2 games in $s2 s (load $l2)"
  if have_scid; then
    out=$(on_cores "$TKSCID" "$SCID_TOOLS/scid_export.tcl" "$work/real-scid" "$NAJDORF" "$work/scid-filter.pgn" 2>/dev/null)
    read -r g5 s5 < <(echo "$out" | sed -n 's/^exported \([0-9]*\) games in \([0-9.]*\) s.*/\1 \2/p')
    scid+=("$s5")
    line+="; scid (its filter, in number order) $g5 games in $s5 s (load $(load))"
  fi
  echo "$line"
done
bw=$(best "${by_white[@]}") bn=$(best "${by_number[@]}")
python3 -c "print('real collection, best of three: sorted by White %s s, by number %s s (%.2f times)' % ('$bw', '$bn', $bw / max($bn, 1e-6)))"
if [ ${#scid[@]} -gt 0 ]; then
  bs=$(best "${scid[@]}")
  python3 -c "print('real collection, export time ratio (ours sorted by White / scid): %.2f, (ours by number / scid): %.2f' % ($bw / max($bs, 1e-6), $bn / max($bs, 1e-6)))"
fi
