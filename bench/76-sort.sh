#!/usr/bin/env bash
# Sorting the game list of the 1,000,000-game database that 75-search.sh makes (and keeps in
# the build's bench-data folder): by White, by Date, by Round and by White's rating, and the
# date order reversed, each on one core, with the headers read (none: sorts read value lists)
# and the peak memory. Target: each under 1 s.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
DATA="$BUILD/bench-data"
BIG="$DATA/search-1000000.tqp"
BIG_CACHE="$DATA/search-1000000-cache"
if [ ! -f "$BIG.done" ]; then
  echo "sort: $BIG missing (75-search.sh makes it)"
  exit 0
fi
for column in White Date Round Elo; do
  args=("$BIG" "$column")
  [ "$column" = Date ] && args+=(desc)
  out=$(taskset -c 0 "$BUILD/bin/dbtool" --cache "$BIG_CACHE" sort "${args[@]}")
  headers=$(echo "$out" | sed -n 's/^headers read: //p')
  memory=$(echo "$out" | sed -n 's/^peak memory MB: //p')
  while read -r label seconds; do
    verdict=$(python3 -c "print('within' if $seconds < 1 else 'OVER')")
    echo "1,000,000 games, $label by $column: $seconds s ($verdict the 1 s target), headers read $headers, peak memory $memory MB"
  done < <(echo "$out" | sed -n 's/^\(sorted\|reversed\) seconds: /\1 /p')
done
