#!/usr/bin/env bash
# Importing a ZerezBase database: the seeded corpus of 100,000 games written as a
# ZerezBase database by the test writer, imported into a new native database with
# dbtool, beside the import of the same games from the PGN file. Prints games per
# second of both and their ratio.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dbtool() { "$BUILD/bin/dbtool" --cache "$work/cache" "$@"; }

"$BUILD/bin/zerezbase-corpus" "$CORPUS" "$work/corpus" | sed 's/^/zerezbase writer: /'
echo "zerezbase: files $(( $(cat "$work"/corpus.cb? | wc -c) / 1048576 )) MiB"

ours=$(dbtool import "$work/from-cbh.tqp" "$work/corpus.cbh" 2>/dev/null)
echo "$ours" | sed 's/^/zerezbase: /'
cbh_rate=$(echo "$ours" | sed -n 's/^games per second: //p')

pgn=$(dbtool import "$work/from-pgn.tqp" "$CORPUS" 2>/dev/null)
echo "$pgn" | sed 's/^/pgn: /'
pgn_rate=$(echo "$pgn" | sed -n 's/^games per second: //p')
python3 -c "print('import speed ratio (zerezbase / pgn): %.2f' % ($cbh_rate / max($pgn_rate, 1)))"
