#!/bin/bash
# The database tab's work on many games over the seeded corpus of 100,000 games imported with
# dbtool: the duplicate search from its action until its panel shows, a paste of all games into
# a new database, and a clean-up of 10,000 flagged games; each with the longest pause of the GUI
# thread. Under Xvfb, as the user would run it.
set -u
BUILD=${BUILD:-build}
if [ ! -x "$BUILD/bin/many-games-bench" ] || [ ! -x "$BUILD/bin/dbtool" ]; then
  echo "many games: many-games-bench or dbtool not built" >&2
  exit 1
fi
source "$(dirname "$0")/lib/pgn-corpus.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/bin/dbtool" --cache "$work/cache" import "$work/corpus.tqp" "$CORPUS" >/dev/null
# Stalls are wall-clock gaps: the load beside them says how far other work inflates them.
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1280x800x24" "$BUILD/bin/many-games-bench" "$work/corpus.tqp" "$work"
