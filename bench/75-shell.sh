#!/bin/bash
# The application's start-up to the shown main window (under Xvfb, with a fresh home), and
# the cost of one undo snapshot of a 300-ply game with variations.
set -u
BUILD=${BUILD:-build}
APP="$BUILD/bin/QuillonPro-scripted"
if [ ! -x "$APP" ] || [ ! -x "$BUILD/bin/undo-bench" ]; then
    echo "shell: $APP or undo-bench not built" >&2
    exit 1
fi
"$BUILD/bin/undo-bench"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" "$home/.config/torvex" && chmod 700 "$home/run"
# Nothing leaves this machine: no session with the service server.
printf '[Advanced]\nonlineInformation=false\n' > "$home/.config/torvex/QuillonPro.conf"
cat > "$home/start.sh" <<'SCRIPT'
#!/bin/bash
# Two runs: the first makes the work base, the second is a normal start.
for run in first second; do
    start=$(date +%s%N)
    "$APP" 2> /dev/null & pid=$!
    xdotool search --sync --onlyvisible --name "TORVEX Quillon Pro" > /dev/null
    end=$(date +%s%N)
    echo "shell start-up ($run run): $(( (end - start) / 1000000 )) ms to the shown window (target under 1000 ms)"
    kill -TERM $pid; wait $pid
done
SCRIPT
chmod +x "$home/start.sh"
APP=$(realpath "$APP") HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$home/start.sh"
