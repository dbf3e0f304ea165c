#!/usr/bin/env bash
# Writing PGN: our writer against Debian's pgn-extract, both reading the same seeded
# corpus of 100,000 games (comments, NAGs, variations, clocks) and writing every game
# again. Prints games per second of both and the speed ratio.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"
OUT="$DATA/pgn-write-out.pgn"

ours=$("$BUILD/bin/pgn-write-bench" "$CORPUS" "$OUT" 2>/dev/null)
echo "$ours" | sed 's/^/ours: /'
our_rate=$(echo "$ours" | sed -n 's/^games per second (reading and writing): //p')
written=$(echo "$ours" | sed -n 's/^games written: //p')
if [ "$written" != "$GAMES" ]; then
  echo "ours: wrote $written of the $GAMES games read" >&2
  exit 1
fi

PGN_EXTRACT=$(command -v pgn-extract || echo /usr/games/pgn-extract)
if [ ! -x "$PGN_EXTRACT" ]; then
  echo "pgn-extract: not installed"
  rm -f "$OUT"
  exit 0
fi
seconds=$(python3 - "$PGN_EXTRACT" "$CORPUS" "$OUT" <<'PY'
import subprocess, sys, time
start = time.monotonic()
subprocess.run([sys.argv[1], "-s", "-o", sys.argv[3], sys.argv[2]], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(f"{time.monotonic() - start:.3f}")
PY
)
rm -f "$OUT"
their_rate=$(python3 -c "print(round($GAMES / max($seconds, 1e-6)))")
echo "pgn-extract: games per second (reading and writing): $their_rate"
python3 -c "print('speed ratio (ours / pgn-extract, reading and writing): %.2f' % ($our_rate / max($their_rate, 1)))"
