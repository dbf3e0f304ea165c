#!/usr/bin/env bash
# Extraction and decryption speed of the archive tool on a generated 100 MB archive.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
OSTREL="$BUILD/bin/ostrel"
MAKER="$BUILD/bin/ostrel_bench"
for program in "$OSTREL" "$MAKER"; do
  [ -x "$program" ] || { echo "60-ostrel: $program is not built"; exit 1; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PASSWORD=bench-password

read -r DECODED ARCHIVE < <("$MAKER" "$WORK" 100 "$PASSWORD")

now() { date +%s.%N; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / 1048576 / s }'; }

mkdir "$WORK/out"
start=$(now)
"$OSTREL" x "$WORK/bench.cbv" --output="$WORK/out" --no-confirm
seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
echo "extract: $(rate "$DECODED" "$seconds") MB/s of output ($(rate "$ARCHIVE" "$seconds") MB/s of archive, ${seconds}s)"

start=$(now)
printf '%s\n' "$PASSWORD" | "$OSTREL" d "$WORK/bench.cbz" --output="$WORK/plain.cbv" --no-confirm >/dev/null
seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
cmp -s "$WORK/plain.cbv" "$WORK/bench.cbv" || { echo "60-ostrel: decrypted archive differs"; exit 1; }
echo "decrypt: $(rate "$ARCHIVE" "$seconds") MB/s (${seconds}s)"
