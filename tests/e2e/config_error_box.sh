#!/usr/bin/env bash
# A bad configuration, started with a display: besides the stderr line and exit code 2, a message
# box says why, so that a user who started the program from a menu learns it too.
# Usage: config_error_box.sh <vrnt_wallet> <out dir>      Exit codes: 0 passed, 1 failed, 77 skipped.
set -uo pipefail
wallet="$1"
out="$2"
for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "config-box: skipped, $tool is missing"; exit 77; }
done
rm -rf "$out"
mkdir -p "$out/home" "$out/run"
chmod 700 "$out/run"
work="$(cd "$out" && pwd)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=xcb VRNT_INSTANCE_NAME="config-box-$$"
unset QT_LOGGING_RULES WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null' EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

"$wallet" --VRNT_TRON_API=ftp://nowhere >"$work/out.log" 2>"$work/err.log" &
pid=$!
box=""
for _ in $(seq 1 300); do
    box="$(xdotool search --onlyvisible --name '^VRNT Wallet$' 2>/dev/null | head -1)"
    [ -n "$box" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$box" ] || { echo "config-box: no message box was shown"; cat "$work/err.log"; exit 1; }
import -window root "$work/config-error.png"
# Until the user answers, the program waits; OK (Return) ends it.
kill -0 "$pid" 2>/dev/null || { echo "config-box: the program did not wait for the box"; exit 1; }
xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key --window "$box" Return
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"
status=$?
pid=""
[ "$status" = 2 ] || { echo "config-box: exit code $status, not 2"; exit 1; }
grep -q '^vrnt_wallet: bad configuration: ' "$work/err.log" || { echo "config-box: no stderr line"; exit 1; }
echo "config-box: passed; screenshot $work/config-error.png"
