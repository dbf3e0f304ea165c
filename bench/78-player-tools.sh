#!/usr/bin/env bash
# The player tools on one core: the statistics of two players (PlayerInfo::update) beside
# Scid's player report (sc_name info in tkscid) of the same players over the same games, in
# the seeded 100,000-game corpus and in the 1,000,000-game database of bench/75-search.sh
# (made here when missing, in both programs; target: under 1 s and no slower than Scid).
# Both sides are timed in microseconds in one process each: the first call apart (cold),
# then the median of RUNS more calls; the ratio is ours over Scid's medians. Then the
# crosstable of a generated 100-player Swiss (target: under 200 ms) and the player list
# refiltered at each letter typed over 100,000 names (target: under 30 ms, it runs on the
# GUI thread).
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"
source "$(dirname "$0")/lib/million-games.sh"

PLAYERS=("Player 4935" "Player 17")
RUNS=${RUNS:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench() { taskset -c 0 "$BUILD/bin/play-bench" --cache "$work/cache" "$@"; }
TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
SCID_TOOLS=${SCID_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
has_scid() { [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; }

# compare <label> <ours: play-bench output> <theirs: scid_player.tcl output> [target]
# With "target" the line ends in the verdict on the target (under 1 s, no slower than Scid).
compare() {
  local label=$1 ours=$2 theirs=$3 target=${4:-} player mine scid
  for player in "${PLAYERS[@]}"; do
    mine=$(echo "$ours" | sed -n "s/^player statistics $player: \([0-9]*\) games, cold \([0-9]*\) us, median \([0-9]*\) us.*/\1 \2 \3/p")
    scid=$(echo "$theirs" | sed -n "s/^player $player: \([0-9?]*\) games, cold \([0-9]*\) us, median \([0-9]*\) us.*/\1 \2 \3/p")
    if [ -z "$mine" ]; then
      echo "$label, statistics of $player: OURS FAILED"
      status=1
      continue
    fi
    if has_scid && [ -z "$scid" ]; then
      status=1
    fi
    python3 - "$label" "$player" "$RUNS" "$target" "$(has_scid && echo failed || echo "not installed")" $mine ${scid:-} <<'PY'
import sys
label, player, runs, target, missing = sys.argv[1:6]
games, cold, median = (int(x) for x in sys.argv[6:9])
line = f"{label}, statistics of {player}: ours {games} games, median {median / 1000:.2f} ms (cold {cold / 1000:.2f} ms)"
if len(sys.argv) > 9:
    their_games, their_cold, their_median = sys.argv[9], int(sys.argv[10]), int(sys.argv[11])
    ratio = median / max(their_median, 1)
    agree = "counts agree" if their_games == str(games) else "COUNTS DIFFER"
    line += (f"; scid {their_games} games, median {their_median / 1000:.2f} ms (cold {their_cold / 1000:.2f} ms);"
             f" ours/scid {ratio:.2f} ({agree}; {runs} runs)")
    if target:
        line += "; " + ("within" if median < 1e6 and median <= their_median else "OVER") + " the target"
else:
    line += "; scid " + ("FAILED" if missing == "failed" else missing)
    if target:
        line += "; " + ("within" if median < 1e6 else "OVER") + " the 1 s target"
print(line)
PY
  done
}

status=0
"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/corpus.tqp" "$CORPUS" >/dev/null
ours=$(bench players --runs "$RUNS" "$work/corpus.tqp" "${PLAYERS[@]}")
theirs=""
if has_scid; then
  "$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$work/scid" "$CORPUS" >/dev/null 2>&1
  theirs=$(taskset -c 0 "$TKSCID" "$(dirname "$0")/scid_player.tcl" "$work/scid" "$RUNS" "${PLAYERS[@]}" 2>/dev/null)
fi
compare "100,000 games" "$ours" "$theirs"

if has_scid; then
  million_native scid
  theirs=""
  if million_scid "$TKSCID"; then
    theirs=$(taskset -c 0 "$TKSCID" "$(dirname "$0")/scid_player.tcl" "$BIG_SCID" "$RUNS" "${PLAYERS[@]}" 2>/dev/null)
  fi
else
  million_native
  theirs=""
fi
mib() { stat -c %s "$@" 2>/dev/null | awk '{ n += $1 } END { printf "%d MiB", n / 1048576 }'; }
echo "1,000,000 games: our database $(mib "$BIG"), Scid's base $(mib "$BIG_SCID".si4 "$BIG_SCID".sg4 "$BIG_SCID".sn4)"
ours=$(taskset -c 0 "$BUILD/bin/play-bench" --cache "$BIG_CACHE" players --runs "$RUNS" "$BIG" "${PLAYERS[@]}")
compare "1,000,000 games" "$ours" "$theirs" target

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
exit $status
