#!/usr/bin/env bash
# Engine speed: "benchd" at a fixed depth over our position file with one, two, four and all
# threads; nodes per second beside stockfish's own bench on one thread, and the speed-ups of two,
# four and all threads over one (time to the same depth, and nodes per second). Other work on the
# machine takes cores from the threads: the load average is printed with the figures.
# Searches with several threads take a different tree on every run, and their time to depth varies
# by a tenth or more from run to run: each thread count runs ENGINE_BENCH_RUNS times (default 5) and
# the run with the median time stands for it. The machine under a shared host speeds up and slows
# down by a fifth within a minute, so the thread counts take turns, one run of each per round, and a
# speed-up is the median of the rounds' own ratios: a slow minute then weighs on both sides of a ratio.
# Nodes per second on one thread swing by a third from run to run on a shared machine (stockfish's
# own bench too), so one pair of runs proves nothing: ENGINE_BENCH_PAIRS pairs (default 5), each our
# benchd then stockfish's bench, run in turn pinned to the same core (ENGINE_BENCH_CORE, default the
# last core this script may use), each pair is printed and the median of the pairs' ratios stands.
# Both do the same kind of work: fixed-depth searches of middle-game positions on one thread with the
# same hash size (ENGINE_BENCH_HASH MB, default 16, stockfish's bench default); ours at
# ENGINE_BENCH_DEPTH over our 20 positions (about 7 s at depth 14), stockfish's own bench positions
# at its default depth 13 (about 5 s).
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
ENGINE="$BUILD/bin/DeepTorvex15.4-engine"
STOCKFISH=/usr/games/stockfish
POSITIONS="$(cd "$(dirname "$0")" && pwd)/engine-positions.epd"
# Depth 14: at shallower depths each search lasts a few tens of milliseconds,
# and too short to share out much work among the threads.
DEPTH=${ENGINE_BENCH_DEPTH:-14}
RUNS=${ENGINE_BENCH_RUNS:-5}
PAIRS=${ENGINE_BENCH_PAIRS:-5}
PAIR_HASH=${ENGINE_BENCH_HASH:-16}
CORE=${ENGINE_BENCH_CORE:-$(sed -n 's/^Cpus_allowed_list:.*[[:blank:],-]\([0-9]*\)$/\1/p' /proc/self/status)}
[ -x "$ENGINE" ] || { echo "50-engine-bench: $ENGINE is not built"; exit 1; }
[[ "$RUNS" =~ ^[1-9][0-9]*$ ]] || { echo "50-engine-bench: ENGINE_BENCH_RUNS must be a count of 1 or more"; exit 1; }
[[ "$PAIRS" =~ ^[1-9][0-9]*$ ]] || { echo "50-engine-bench: ENGINE_BENCH_PAIRS must be a count of 1 or more"; exit 1; }

# Runs one benchd with the given thread count (and hash size in MB, default 64, and a command
# prefix such as a pinning to one core); prints the engine's closing average line.
run_bench() {
  local threads=$1 hash=${2:-64} line
  shift 2 || shift $#
  coproc ENG { "$@" "$ENGINE"; }
  printf 'uci\nsetoption name Hash value %s\nsetoption name Threads value %s\nisready\n' "$hash" "$threads" >&"${ENG[1]}"
  while read -r line <&"${ENG[0]}"; do [ "$line" = readyok ] && break; done
  printf 'benchd %s %s\n' "$DEPTH" "$POSITIONS" >&"${ENG[1]}"
  local average=""
  while read -r line <&"${ENG[0]}"; do
    case "$line" in
      "average depth="*) average=$line ;;
      complete.) break ;;
    esac
  done
  printf 'quit\n' >&"${ENG[1]}"
  wait "$ENG_PID" || true
  if [ -z "$average" ]; then
    echo "50-engine-bench: no result from benchd with $threads thread(s)" >&2
    exit 1
  fi
  echo "$average"
}

nps_of() { sed -n 's/.* nps=\([0-9]*\),.*/\1/p' <<<"$1"; }
secs_of() { sed -n 's/.*, \([0-9.]*\)s iDepth.*/\1/p' <<<"$1"; }

# The closing line of the run with the median time among the given "seconds line" entries, then
# the times of all runs in brackets.
median_of() {
  local sorted
  sorted=$(printf '%s\n' "$@" | sort -n)
  echo "$(sed -n "$((($# + 1) / 2))p" <<<"$sorted" | cut -d' ' -f2-) [runs: $(cut -d' ' -f1 <<<"$sorted" | sed 's/$/s/' | tr '\n' ' ' | sed 's/ $//')]"
}

MAX=$(printf 'uci\nquit\n' | "$ENGINE" | sed -n 's/^option name Threads type spin min 1 max \([0-9]*\).*/\1/p')
echo "benchd depth $DEPTH, $(grep -c . "$POSITIONS") positions, median of $RUNS runs, the thread counts in turn (load average $(cut -d' ' -f1 /proc/loadavg))"
# All threads as a fourth count only where there are more than four.
COUNTS=(1 2 4)
[ "$MAX" -gt 4 ] && COUNTS+=("$MAX")
declare -A runs=() ratios=()
for ((r = 0; r < RUNS; r++)); do
  first=""
  for n in "${COUNTS[@]}"; do
    line=$(run_bench "$n") || exit 1
    secs=$(secs_of "$line")
    runs[$n]+="$secs $line"$'\n'
    if [ "$n" = 1 ]; then
      first=$secs
    else
      ratios[$n]+="$(awk -v a="$first" -v b="$secs" 'BEGIN { printf "%.3f", a / b }')"$'\n'
    fi
  done
done
lines_of() { local n=$1; mapfile -t entries < <(printf '%s' "${runs[$n]}"); median_of "${entries[@]}"; }
one=$(lines_of 1)
echo "  1 thread:   $one"
two=$(lines_of 2)
echo "  2 threads:  $two"
four=$(lines_of 4)
echo "  4 threads:  $four"
if [ "$MAX" -gt 4 ]; then
  all=$(lines_of "$MAX")
  echo "  $MAX threads: $all"
fi

if [ ! -x "$STOCKFISH" ]; then
  echo "stockfish not installed: no nodes/s comparison"
else
  pin=()
  if command -v taskset >/dev/null && [ -n "$CORE" ]; then
    pin=(taskset -c "$CORE")
    where="pinned to core $CORE"
  else
    where="not pinned: taskset or the core number missing"
  fi
  echo "nodes/s on one thread, $PAIRS pairs $where, hash $PAIR_HASH MB (ours benchd depth $DEPTH, stockfish bench depth 13; load average $(cut -d' ' -f1 /proc/loadavg)):"
  pairs=()
  for ((i = 1; i <= PAIRS; i++)); do
    line=$(run_bench 1 "$PAIR_HASH" "${pin[@]}") || exit 1
    ours=$(nps_of "$line")
    sf=$("${pin[@]}" "$STOCKFISH" bench "$PAIR_HASH" 1 13 2>&1 | sed -n 's/^Nodes\/second *: *\([0-9]*\).*/\1/p')
    if [ -z "$ours" ] || [ -z "$sf" ]; then
      echo "50-engine-bench: pair $i gave no nodes/s (ours '$ours', stockfish '$sf')" >&2
      exit 1
    fi
    ratio=$(awk -v a="$ours" -v b="$sf" 'BEGIN { printf "%.3f", a / b }')
    echo "  pair $i: ours $ours, stockfish bench $sf, ratio $ratio"
    pairs+=("$ratio $ours $sf")
  done
  # The pair with the median ratio (the lower middle one of an even count).
  read -r ratio ours sf < <(printf '%s\n' "${pairs[@]}" | sort -n | sed -n "$(((PAIRS + 1) / 2))p")
  echo "nodes/s on one thread: ours $ours, stockfish bench $sf, ratio $ratio (the pair with the median ratio of $PAIRS)"
fi
for n in "${COUNTS[@]:1}"; do
  case $n in 2) many=$two ;; 4) many=$four ;; *) many=$all ;; esac
  sorted=$(printf '%s' "${ratios[$n]}" | sort -n)
  speedup=$(sed -n "$(((RUNS + 1) / 2))p" <<<"$sorted")
  echo "speed-up of $n threads over 1 (time to depth $DEPTH): $(printf '%.2f' "$speedup") (median of $RUNS rounds: $(tr '\n' ' ' <<<"$sorted" | sed 's/ $//'); median times $(secs_of "$one")s / $(secs_of "$many")s), nodes/s $(awk -v a="$(nps_of "$one")" -v b="$(nps_of "$many")" 'BEGIN { printf "%.2f", b / a }')"
done
echo "load average after the runs: $(cut -d' ' -f1 /proc/loadavg)"
