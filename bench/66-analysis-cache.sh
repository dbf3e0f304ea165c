#!/usr/bin/env bash
# Analysis cache: AnalysisCache::cached on an "engine.cache" of 1,000,000 lines (three engines, each
# line a legal principal variation), for stored and for absent positions, beside Python's sqlite3
# module running the same two lookups (the engine's row by name, then the line by engine and
# position key) on the same file for the same positions. It runs on the GUI thread at every position
# change. Target: median under 0.2 ms.
set -euo pipefail
: "${BUILD:?BUILD must name the build folder}"
BENCH="$BUILD/bin/analysis-cache-bench"
LINES=${ANALYSIS_CACHE_LINES:-1000000}
[ -x "$BENCH" ] || { echo "66-analysis-cache: $BENCH is not built"; exit 1; }
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT

"$BENCH" "$DATA" "$LINES" 20000
python3 - "$DATA/engine.cache" "$DATA/keys.txt" <<'PY'
import sqlite3, sys, time
database = sqlite3.connect(sys.argv[1])
keys = [line.rstrip("\n").split("\t") for line in open(sys.argv[2], encoding="utf-8")]
times = []
start = time.perf_counter()
for name, key in keys:
    t = time.perf_counter()
    row = database.execute("SELECT engine_id FROM engines WHERE engine=?", (name,)).fetchone()
    line = database.execute("SELECT depth, analysis FROM cache WHERE engine_id=? AND position=?",
                            (row[0], int(key))).fetchone()
    times.append((time.perf_counter() - t) * 1000)
    assert line is not None
elapsed = time.perf_counter() - start
times.sort()
print("python sqlite3: the same two queries, median %.4f ms found, %.0f lookups/s" %
      (times[len(times) // 2], len(times) / elapsed))
PY
