#!/usr/bin/env bash
# UCI start and hash allocation: the time from "uci" to "uciok" of a freshly started engine, and from
# "setoption name Hash" to "readyok" at 256 MB, 1 GB and 4 GB, beside stockfish's on the same machine
# in the same run. Other work on the machine slows page faults: the load average is printed too.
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

echo "engine-hash (load average $(cut -d' ' -f1 /proc/loadavg)), times in ms"
read -r ours_uci ours_256 ours_1g ours_4g <<<"$(measure "$ENGINE")"
if [ -x "$STOCKFISH" ]; then
  read -r sf_uci sf_256 sf_1g sf_4g <<<"$(measure "$STOCKFISH")"
else
  sf_uci=- sf_256=- sf_1g=- sf_4g=-
fi
printf 'uci to uciok:           DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_uci" "$sf_uci"
printf 'Hash 256 MB to readyok: DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_256" "$sf_256"
printf 'Hash 1 GB to readyok:   DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_1g" "$sf_1g"
printf 'Hash 4 GB to readyok:   DeepTorvex15.4 %6s   stockfish %6s\n' "$ours_4g" "$sf_4g"
