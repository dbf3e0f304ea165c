#!/usr/bin/env bash
# The training run of the instrumented engine core: the search test tool searches each benchmark
# position to a fixed depth on one thread. Unlike the engine programs, the tool runs no timed
# calibration search at start, so the profile is the same in every run but for a few clock-driven
# counts (time control, input reading).
# usage: train.sh PROGRAM POSITIONS DEPTH BUILD DIR STAMP <library>=<object folder>...
# Each library's profile files are then renamed after the library's own objects (folders relative
# to BUILD): once as GCC names them (the whole path, '/' made '#'), and once more, linked, where
# the compiler cache looks for them (the object's path in the build, under the profile folder), so
# that it hashes the profile rather than compiling uncached, from other paths than the copy.
set -euo pipefail
program=$1 positions=$2 depth=$3 build=$4 dir=$5 stamp=$6
shift 6
libraries=("$@")
rm -rf "$dir"
mkdir -p "$dir/work"
cd "$dir/work"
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
cd "$dir"
rm -rf "$dir/work"
for entry in "${libraries[@]}"; do
  library=${entry%%=*}
  objects=${entry#*=}
  mangled=${build}/${objects}
  mangled=${mangled//\//#}
  mkdir -p "$library/$objects"
  for profile in "$library"/*.gcda; do
    [ -e "$profile" ] || continue
    name=${profile##*#}
    mv "$profile" "$library/$mangled#$name"
    ln "$library/$mangled#$name" "$library/$objects/$name"
  done
done
touch "$stamp"
