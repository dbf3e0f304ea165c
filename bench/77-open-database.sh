#!/usr/bin/env bash
# Opening the seeded corpus of 100,000 games as the command line does: QuillonPro under Xvfb
# with a fresh home, timed from the start until the window names the opened database (its
# tab, with the game list holding every game, is the current one). The list shows its first
# rows at that same moment: the tab is made once the database is open. Beside it, ChessX
# opening the same file under Xvfb, else Scid (tkscid) importing it.
set -euo pipefail
source "$(dirname "$0")/lib/pgn-corpus.sh"
APP=$(realpath "$BUILD/bin/QuillonPro")
CORPUS=$(realpath "$CORPUS")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" "$home/.config/torvex" && chmod 700 "$home/run"
printf '[Advanced]\nonlineInformation=false\n' > "$home/.config/torvex/QuillonPro.conf"
name=$(basename "$CORPUS" .pgn)
cat > "$home/open.sh" <<'SCRIPT'
#!/bin/bash
start=$(date +%s%N)
"$APP" "$CORPUS" 2> /dev/null & pid=$!
xdotool search --sync --onlyvisible --name "^$NAME - TORVEX" > /dev/null
end=$(date +%s%N)
echo "ours: $(( (end - start) / 1000000 )) ms until the list holds all games (first rows shown at the same moment)"
kill -TERM $pid; wait $pid || true
if command -v chessx > /dev/null; then
    start=$(date +%s%N)
    chessx "$CORPUS" 2> /dev/null & pid=$!
    xdotool search --sync --onlyvisible --name "$NAME" > /dev/null
    end=$(date +%s%N)
    echo "chessx: $(( (end - start) / 1000000 )) ms until its window names the file"
    kill -TERM $pid; wait $pid || true
fi
SCRIPT
chmod +x "$home/open.sh"
result=$(APP="$APP" CORPUS="$CORPUS" NAME="$name" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home/run" TQP_SCRIPTED_MESSAGES=1 xvfb-run -a -s "-screen 0 1280x800x24" "$home/open.sh")
echo "$result"
ours=$(echo "$result" | sed -n 's/^ours: \([0-9]*\) ms.*/\1/p')
theirs=$(echo "$result" | sed -n 's/^chessx: \([0-9]*\) ms.*/\1/p')
peer=chessx
if [ -z "$theirs" ]; then
    TKSCID=$(command -v tkscid || echo /usr/games/tkscid)
    SCID_TOOLS=${SCID_TOOLS:-/work/shared/tools/scid}
    if [ -x "$TKSCID" ] && [ -f "$SCID_TOOLS/scid_import.tcl" ]; then
        out=$("$TKSCID" "$SCID_TOOLS/scid_import.tcl" "$home/scid" "$CORPUS" 2> /dev/null)
        seconds=$(echo "$out" | sed -n 's/^imported [0-9]* games in \([0-9.]*\) s.*/\1/p')
        theirs=$(python3 -c "print(round($seconds * 1000))")
        peer=scid
        echo "scid: $theirs ms importing the same file"
    else
        echo "peer: neither chessx nor tkscid is installed"
        exit 0
    fi
fi
python3 -c "print('open time ratio (ours / $peer): %.2f (target under 1)' % ($ours / max($theirs, 1)))"
