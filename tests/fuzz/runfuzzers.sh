#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (./dev.sh fuzz): each over the inputs kept for it, then for
# a few seconds of fuzzing from them, several targets at once. A crash, a sanitizer's report, a
# failed assertion, a time-out or a leak fails the run; the input that caused it is copied into the
# target's folder of kept inputs, to be committed as a regression case, and shown in the log (as
# hexadecimal) for a run whose folder is thrown away afterwards, as in CI.
#   tests/fuzz/runfuzzers.sh BUILD_DIR
# Environment: FUZZ_SECONDS of fuzzing per target (default 5), JOBS targets at once (default: the
# processor count).
set -euo pipefail
build=$(cd "${1:?usage: runfuzzers.sh BUILD_DIR}" && pwd)
list=$build/fuzz/fuzzers.txt
[ -s "$list" ] || { echo "runfuzzers: no fuzz targets listed in $list" >&2; exit 2; }
seconds=${FUZZ_SECONDS:-5}
jobs=${JOBS:-$(nproc)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export scratch seconds

# One target: its program and its folder of kept inputs. Prints one line; on a failure the end of
# the target's log and the input follow.
run_target() {
  local program=$1 inputs=$2
  local name work
  name=$(basename "$program")
  work=$scratch/$name
  mkdir -p "$work/found" "$work/artifacts" "$work/home" "$work/tmp"
  chmod 700 "$work/tmp"
  local folders=("$work/found")
  [ -d "$inputs" ] && folders+=("$inputs")
  local kept=0
  [ -d "$inputs" ] && kept=$(find "$inputs" -type f | wc -l)
  # libFuzzer writes what it finds into the first folder only: a scratch one, so the kept inputs
  # change only by a failure's input. Files the targets write go to the scratch folder too.
  # A report of the undefined-behaviour sanitizer stops the target even in code built to go on.
  if (cd "$work" && HOME=$work/home TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/tmp QT_QPA_PLATFORM=offscreen \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$program" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" "${folders[@]}" </dev/null >"$work/log" 2>&1); then
    local done
    done=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$work/log" | tail -n 1 || true)
    echo "fuzz: $name: $kept kept inputs passed; ${done:-no runs reported}"
    return 0
  fi
  {
    echo "fuzz: $name FAILED (its log ends):"
    tail -n 80 "$work/log"
    local artifact same
    for artifact in "$work"/artifacts/*; do
      [ -e "$artifact" ] || continue
      same=""
      if [ -d "$inputs" ]; then
        same=$(find "$inputs" -type f -exec cmp -s "$artifact" {} \; -print -quit)
      fi
      if [ -n "$same" ]; then
        echo "fuzz: $name: the input is the kept $same"
        continue
      fi
      mkdir -p "$inputs"
      cp "$artifact" "$inputs/"
      echo "fuzz: $name: the input is kept as $inputs/$(basename "$artifact") ($(stat -c %s "$artifact") bytes):"
      head -c 4096 "$artifact" | od -An -tx1 -v
    done
  } >"$work/failure"
  echo "fuzz: $name FAILED"
  return 1
}
export -f run_target

status=0
xargs -P "$jobs" -L 1 bash -c 'run_target "$0" "$1"' <"$list" || status=1
for failure in "$scratch"/*/failure; do
  [ -e "$failure" ] && cat "$failure"
done
targets=$(wc -l <"$list")
if [ $status -ne 0 ]; then
  echo "fuzz run: a target failed (of $targets, $seconds s each)"
  exit 1
fi
echo "fuzz run: $targets targets passed, $seconds s of fuzzing each"
