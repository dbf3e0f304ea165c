#!/usr/bin/env bash
# Reading PGN: our reader against Debian's pgn-extract on the same seeded corpus of
# 100,000 games (comments, NAGs, variations, clocks). Prints games per second and peak
# memory of both, and the speed ratio.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

ours=$("$BUILD/bin/pgn-bench" "$CORPUS" 2>/dev/null)
echo "$ours" | sed 's/^/ours: /'
our_rate=$(echo "$ours" | sed -n 's/^games per second: //p')

PGN_EXTRACT=$(command -v pgn-extract || echo /usr/games/pgn-extract)
if [ ! -x "$PGN_EXTRACT" ]; then
  echo "pgn-extract: not installed"
  exit 0
fi
# Wall time and peak memory of the child, measured the same way for both programs' figures.
read -r seconds peak < <(python3 - "$PGN_EXTRACT" "$CORPUS" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run([sys.argv[1], "-s", "-o", "/dev/null", sys.argv[2]], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
elapsed = time.monotonic() - start
print(f"{elapsed:.3f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024:.1f}")
PY
)
their_rate=$(python3 -c "print(round($GAMES / max($seconds, 1e-6)))")
echo "pgn-extract: games per second: $their_rate"
echo "pgn-extract: peak memory: $peak MiB"
python3 -c "print('speed ratio (ours / pgn-extract): %.2f' % ($our_rate / max($their_rate, 1)))"
