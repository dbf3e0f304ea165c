#!/usr/bin/env bash
# Opening the seeded corpus of 100,000 games as the command line does: QuillonPro under Xvfb
# with a fresh home, timed from the start until the window names the opened database (its
# tab, with the game list holding every game, is the current one). The list shows its first
# rows at that same moment: the tab is made once the database is open. Beside it, ChessX
# opening the same file under Xvfb: its window names the file once the file is parsed, and it
# then fills its game list, so its end is the last moment it used the processor before a
# second of rest. Without ChessX, or when its end cannot be seen, Scid (tkscid) importing it.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"
APP=$(realpath "$BUILD/bin/QuillonPro-scripted")
CORPUS=$(realpath "$CORPUS")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" "$home/.config/torvex" && chmod 700 "$home/run"
printf '[Advanced]\nonlineInformation=false\n' > "$home/.config/torvex/QuillonPro.conf"
name=$(basename "$CORPUS" .pgn)
CHESSX=$(command -v chessx || { [ -x /usr/games/chessx ] && echo /usr/games/chessx; } || true)
cat > "$home/open.sh" <<'SCRIPT'
#!/bin/bash
start=$(date +%s%N)
"$APP" "$CORPUS" 2> /dev/null & pid=$!
if timeout 600 xdotool search --sync --onlyvisible --name "^$NAME - TORVEX" > /dev/null; then
    end=$(date +%s%N)
    echo "ours: $(( (end - start) / 1000000 )) ms until the list holds all games (first rows shown at the same moment)"
else
    echo "ours: the window never named the database"
fi
kill -TERM $pid; wait $pid || true
if [ -n "$CHESSX" ]; then
    start=$(date +%s%N)
    "$CHESSX" "$CORPUS" > /dev/null 2>&1 & pid=$!
    if timeout 600 xdotool search --sync --onlyvisible --name "^$NAME - ChessX" > /dev/null; then
        # The processor time it used, sampled every 0.1 s until it rests for a second.
        last=-1 changed=$(date +%s%N) quiet=0
        while [ $quiet -lt 10 ] && [ -r /proc/$pid/stat ]; do
            cpu=$(awk '{print $14 + $15}' /proc/$pid/stat)
            if [ "$cpu" != "$last" ]; then
                last=$cpu changed=$(date +%s%N) quiet=0
            else
                quiet=$((quiet + 1))
            fi
            sleep 0.1
        done
        echo "chessx: $(( (changed - start) / 1000000 )) ms until its list is filled and it rests"
    else
        echo "chessx: its window never named the file"
    fi
    kill -TERM $pid; wait $pid || true
fi
SCRIPT
chmod +x "$home/open.sh"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
result=$(APP="$APP" CHESSX="$CHESSX" CORPUS="$CORPUS" NAME="$name" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home/run" xvfb-run -a -s "-screen 0 1280x800x24" "$home/open.sh")
echo "$result"
ours=$(echo "$result" | sed -n 's/^ours: \([0-9]*\) ms.*/\1/p')
theirs=$(echo "$result" | sed -n 's/^chessx: \([0-9]*\) ms.*/\1/p')
peer=chessx
if [ -z "$theirs" ]; then
    TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
    SCID_TOOLS=${SCID_TOOLS:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)}
    if [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; then
        out=$("$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$home/scid" "$CORPUS" 2> /dev/null)
        seconds=$(echo "$out" | sed -n 's/^imported [0-9]* games in \([0-9.]*\) s.*/\1/p')
        theirs=$(python3 -c "print(round($seconds * 1000))")
        peer=scid
        echo "scid: $theirs ms importing the same file"
    else
        echo "peer: neither chessx nor tkscid is installed"
        exit 1
    fi
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -n "$ours" ] || { echo "ours: no figure"; exit 1; }
echo "peer: $peer"
python3 -c "print('open time ratio (ours / $peer): %.2f (target under 1)' % ($ours / max($theirs, 1)))"
