#!/usr/bin/env bash
# UCI start and hash allocation: the time from "uci" to "uciok" of a freshly started engine, and from
# "setoption name Hash" to "readyok" at 256 MB, 1 GB and 4 GB, beside stockfish's on the same machine
# in the same run. Other work on the machine slows page faults: the load average is printed too. The
# first large allocation after other programs ran is slow while the system frees memory for it, and
# the next program profits from the pages the previous one gave back: the two engines take turns,
# twice each, and the quicker of each engine's two runs is printed.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
ENGINE="$BUILD/bin/DeepTorvex15.4-engine"
STOCKFISH=/usr/games/stockfish
[ -x "$ENGINE" ] || { echo "52-engine-hash: $ENGINE is not built"; exit 1; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Prints "<uci to uciok ms> <256 MB ms> <1 GB ms> <4 GB ms>" for one engine program.
measure() {
  local program=$1 line start figures
  coproc ENG { "$program" 2>/dev/null; }
  start=$(now_ms)
  printf 'uci\n' >&"${ENG[1]}"
  while read -r line <&"${ENG[0]}"; do [ "$line" = uciok ] && break; done
  figures="$(($(now_ms) - start))"
  for mb in 256 1024 4096; do
    start=$(now_ms)
    printf 'setoption name Hash value %s\nisready\n' "$mb" >&"${ENG[1]}"
    while read -r line <&"${ENG[0]}"; do [ "$line" = readyok ] && break; done
    figures="$figures $(($(now_ms) - start))"
    # Back to a small table, so that the next size is allocated afresh.
    printf 'setoption name Hash value 16\nisready\n' >&"${ENG[1]}"
    while read -r line <&"${ENG[0]}"; do [ "$line" = readyok ] && break; done
  done
  printf 'quit\n' >&"${ENG[1]}"
  wait "$ENG_PID" || true
  echo "$figures"
}

# The smaller of two figure lists, figure by figure.
quicker() {
  local -a a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  local out="" i
  for i in "${!a[@]}"; do
    out="$out $((a[i] < b[i] ? a[i] : b[i]))"
  done
  echo "$out"
}

echo "engine-hash (load average $(cut -d' ' -f1 /proc/loadavg)), times in ms"
if [ -x "$STOCKFISH" ]; then
  first_ours=$(measure "$ENGINE")
  first_sf=$(measure "$STOCKFISH")
  read -r ours_uci ours_256 ours_1g ours_4g <<<"$(quicker "$first_ours" "$(measure "$ENGINE")")"
  read -r sf_uci sf_256 sf_1g sf_4g <<<"$(quicker "$first_sf" "$(measure "$STOCKFISH")")"
else
  read -r ours_uci ours_256 ours_1g ours_4g <<<"$(quicker "$(measure "$ENGINE")" "$(measure "$ENGINE")")"
  sf_uci=- sf_256=- sf_1g=- sf_4g=-
fi
printf 'uci to uciok:           DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_uci" "$sf_uci"
printf 'Hash 256 MB to readyok: DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_256" "$sf_256"
printf 'Hash 1 GB to readyok:   DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_1g" "$sf_1g"
printf 'Hash 4 GB to readyok:   DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_4g" "$sf_4g"
