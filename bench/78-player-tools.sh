#!/usr/bin/env bash
# The player tools on one core: the statistics of two players (PlayerInfo::update) of the
# seeded 100,000-game corpus beside Scid's player report (sc_name info) of the same players
# over the same games, and of the same players in the 1,000,000-game database when
# bench/75-search.sh has made it (target: under 1 s, no slower than Scid); the crosstable of
# a generated 100-player Swiss (target: under 200 ms); the player list refiltered at each
# letter typed over 100,000 names (target: under 30 ms, it runs on the GUI thread).
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

PLAYERS=("Player 4935" "Player 17")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench() { taskset -c 0 "$BUILD/bin/play-bench" "$@"; }

"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/corpus.tqp" "$CORPUS" >/dev/null
ours=$(bench players "$work/corpus.tqp" "${PLAYERS[@]}")
TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-/work/shared/tools/scid}
theirs=""
if [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; then
  "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$CORPUS" >/dev/null 2>&1
  theirs=$(taskset -c 0 "$TKSCID" "$(dirname "$0")/scid_player.tcl" "$work/scid" "${PLAYERS[@]}" 2>/dev/null)
fi
for player in "${PLAYERS[@]}"; do
  mine=$(echo "$ours" | sed -n "s/^player statistics $player: \(.*\)$/\1/p")
  scid=$(echo "$theirs" | sed -n "s/^player $player: \(.*\)$/\1/p")
  echo "100,000 games, statistics of $player: ours ${mine:-?}, scid ${scid:-not installed}"
done

BIG="$DATA/search-1000000.tqp"
if [ -f "$BIG.done" ]; then
  bench players "$BIG" "${PLAYERS[@]}" | sed 's/^/1,000,000 games, /'
else
  echo "1,000,000 games: run bench/75-search.sh first to make the database"
fi

# A Swiss of 100 players over nine rounds, paired as a circle.
python3 - "$work/swiss.pgn" <<'PY'
import sys
n, rounds = 100, 9
with open(sys.argv[1], "w") as out:
    for r in range(rounds):
        for i in range(n // 2):
            a = n - 1 if i == 0 else (r + i) % (n - 1)
            b = (r + n - 1 - i) % (n - 1)
            if (r + i) % 2:
                a, b = b, a
            result = "1/2-1/2" if (a + b) % 3 == 0 else ("1-0" if a < b else "0-1")
            out.write(f'[Event "Big Swiss"]\n[Site "Here"]\n[Date "2024.05.{r + 1:02d}"]\n'
                      f'[EventDate "2024.05.01"]\n[Round "{r + 1}"]\n[White "Swiss {a}"]\n[Black "Swiss {b}"]\n'
                      f'[WhiteElo "{2700 - 5 * a}"]\n[BlackElo "{2700 - 5 * b}"]\n[Result "{result}"]\n\n'
                      f'1. e4 e5 {result}\n\n')
PY
"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/swiss.tqp" "$work/swiss.pgn" >/dev/null
bench crosstable "$work/swiss.tqp" 1 | sed 's/$/ (target 200 ms)/'
bench keystrokes 100000 | tail -1 | sed 's/$/ (target 30 ms)/'
