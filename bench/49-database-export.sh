#!/usr/bin/env bash
# Exporting a whole database as PGN: `dbtool export` (the application's PGN exporter) beside
# Scid's scidpgn writing the same games from a Scid base, in one run. First the seeded corpus
# of 100,000 games imported into both; then the bench databases of 1,000,000 games (made once
# and kept in the build's bench-data folder). Prints the seconds of both, their ratio (target:
# at most 1) and the games each wrote.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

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
