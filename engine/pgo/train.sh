#!/usr/bin/env bash
# The training run of the instrumented engine core (run by cmake/pgo-train.sh): the search test
# tool searches each benchmark position to a fixed depth on one thread. Unlike the engine
# programs, the tool runs no timed calibration search at start, so the profile is the same in
# every run but for a few clock-driven counts (time control, input reading).
# usage: train.sh PROGRAM POSITIONS DEPTH
set -euo pipefail
program=$1 positions=$2 depth=$3
# Without address randomisation, the profiled addresses (value profiles) are the same in every run;
# where a container forbids turning it off, the run goes on with it.
norandom=(setarch "$(uname -m)" -R)
"${norandom[@]}" true 2>/dev/null || norandom=()
coproc ENGINE { "${norandom[@]}" "$program"; }
nodes=0
while read -r fen || [ -n "$fen" ]; do
  [ -n "$fen" ] || continue
  printf 'position fen %s\ngo depth %s\n' "$fen" "$depth" >&"${ENGINE[1]}"
  searched=""
  while read -r line <&"${ENGINE[0]}"; do
    case "$line" in
      "info time "*) set -- $line; searched=$7 ;;
      bestmove*) break ;;
    esac
  done
  if [ -z "$searched" ]; then
    echo "engine profile training: no search result for $fen" >&2
    exit 1
  fi
  nodes=$((nodes + searched))
done <"$positions"
printf 'quit\n' >&"${ENGINE[1]}"
wait "$ENGINE_PID"
echo "engine profile training: $nodes nodes at depth $depth"
