#!/usr/bin/env bash
# End-to-end run of the Windows program under wine: vrnt_wallet.exe on a private X server (Xvfb)
# in a fresh wine prefix, against the devnet running natively on 127.0.0.1. Driven like a user
# with a mouse and a keyboard (xdotool): the window opens 400 x 700 titled "VRNT Wallet", the
# splash gives way to the seed screen, a new wallet is created (its phrase stored DPAPI-sealed),
# the home screen shows the faucet's VRNT, and the send screen's confirmation dialog opens and is
# cancelled. Screenshots land in <out>/screenshots.
#
# Usage: e2e_wine.sh <dir holding vrnt_wallet.exe and data/> <vrnt_devnet> <out dir> [installer]
# With an installer, it is installed silently (/S) first and the installed program is the one run.
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool of the test itself is missing).
set -uo pipefail

bin="$1"
devnet_program="$2"
out="$3"
installer="${4:-}"

for tool in Xvfb wine wineserver xdotool xwininfo import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "e2e-win: skipped, $tool is missing (scripts/setup installs it)"
        exit 77
    fi
done
for file in "$bin/vrnt_wallet.exe" "$bin/data/app.so" "$devnet_program"; do
    [ -e "$file" ] || { echo "e2e-win: $file is not built"; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/screenshots"
work="$(cd "$out" && pwd)"
shots="$work/screenshots"

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export VRNT_INSTANCE_NAME="e2e-$$"
unset QT_QPA_PLATFORM QT_LOGGING_RULES

pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
    done
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    for pid in "${pids[@]}"; do
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "e2e-win: $*"
    import -window root "$shots/failure.png" 2>/dev/null
    echo "--- wallet output"; tail -n 20 "$work/wallet.log"
    exit 1
}

wait_for_line() {
    for _ in $(seq 1 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

Xvfb -displayfd 3 -screen 0 1024x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for_line "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

"$devnet_program" --ports 0,0,0 --tron-port 0 --faucet 1000 --strict --state "$work/devnet-state.json" \
    >"$work/devnet.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    grep -q '^VRNT_NODES=' "$work/devnet.log" && break
    sleep 0.1
done
nodes="$(sed -n 's/^VRNT_NODES=//p' "$work/devnet.log")"
tron="$(sed -n 's/^TRON API listening on //p' "$work/devnet.log")"
[ -n "$nodes" ] || fail "the devnet did not start"
export VRNT_NODES="$nodes"
[ -n "$tron" ] && export VRNT_TRON_API="$tron"
export VRNT_UPDATE_URL="${nodes%%,*}/version"

# wine now and then fails to start a fresh prefix's first process ("could not load kernel32.dll,
# status c0000135"); a second boot of a new prefix goes through.
started=$SECONDS
booted=0
for attempt in 1 2 3; do
    if wineboot --init </dev/null >"$work/wineboot-$attempt.log" 2>&1 && wineserver -w; then
        booted=1
        break
    fi
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    sleep 1
done
[ "$booted" = 1 ] || fail "wineboot failed three times (logs: $work/wineboot-*.log)"
echo "e2e-win: wine prefix ready in $((SECONDS - started)) s (boot $attempt)"

if [ -n "$installer" ]; then
    started=$SECONDS
    wine "$installer" /S >"$work/installer.log" 2>&1 || fail "the installer ended with $?"
    bin="$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type d -path '*/AppData/Local/Programs/VRNT Wallet' | head -1)"
    [ -n "$bin" ] && [ -f "$bin/vrnt_wallet.exe" ] && [ -f "$bin/data/app.so" ] ||
        fail "the installer left no program in the user's programs folder"
    echo "e2e-win: installed silently in $((SECONDS - started)) s into $bin"
fi

started_ms=$(date +%s%3N)
wine "$bin/vrnt_wallet.exe" >"$work/wallet.log" 2>&1 &
wallet_pid=$!
pids+=($wallet_pid)

# The window exists hidden from the start; it counts once it is mapped, with the first frame.
window=""
for _ in $(seq 1 600); do
    window="$(xdotool search --onlyvisible --name '^VRNT Wallet$' 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    kill -0 "$wallet_pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled \"VRNT Wallet\" was shown"
echo "e2e-win: window shown $(($(date +%s%3N) - started_ms)) ms after the start"

geometry="$(xwininfo -id "$window")"
width="$(sed -n 's/^ *Width: //p' <<<"$geometry")"
height="$(sed -n 's/^ *Height: //p' <<<"$geometry")"
echo "e2e-win: window $width x $height"
[ "$width" = 400 ] && [ "$height" = 700 ] || fail "the window is $width x $height, not 400 x 700"

# Clicks at a point of the window's client area, in the window's own pixels.
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.5
}
shot() {
    sleep "${2:-0}"
    import -window root -crop "${width}x${height}+$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")+$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")" "$shots/$1.png"
}

visible() { xdotool search --onlyvisible --name '^VRNT Wallet$' >/dev/null 2>&1; }

sleep 3 # the splash routes after 2 s
shot 1-seed-screen
click 200 650 # "Создать новый кошелёк"
shot 2-seed-created 1
click 200 650 # "Я записал фразу — войти"

settings="$(find "$WINEPREFIX/drive_c/users" -path '*/Varnet/VRNT Wallet.ini' 2>/dev/null | head -1)"
for _ in $(seq 1 50); do
    [ -n "$settings" ] && grep -q '^wallet_address=' "$settings" && break
    sleep 0.2
    settings="$(find "$WINEPREFIX/drive_c/users" -path '*/Varnet/VRNT Wallet.ini' 2>/dev/null | head -1)"
done
[ -n "$settings" ] || fail "no settings file was written"
grep -q '^wallet_seed="\?dpapi:' "$settings" || fail "the stored phrase is not DPAPI-sealed"
address="$(sed -n 's/^wallet_address=//p' "$settings" | tr -d '\r')"
echo "e2e-win: wallet $address created, its phrase stored as dpapi:..."

# The faucet pays on the first balance question about an address: the home screen asked.
for _ in $(seq 1 100); do
    grep -q "\"$address\"" "$work/devnet-state.json" 2>/dev/null && break
    sleep 0.2
done
grep -q "\"$address\"" "$work/devnet-state.json" || fail "the home screen never asked the node about $address"
shot 3-home 3

click 103 357 # "Отправить"
click 140 180 # recipient
xdotool type --delay 30 "T0123456789abcdef0123456789abcdef0"
click 170 268 # amount
xdotool type --delay 50 "12,5"
click 200 658 # "Отправить"
shot 4-send-confirmation 1
xdotool key Escape # the dialog says no
sleep 1
shot 5-send-cancelled
grep -q '"to": *"T0123456789abcdef0123456789abcdef0"' "$work/devnet-state.json" &&
    fail "a cancelled transfer reached the node"

# The window's close hides it to the notification area; the program stays.
xdotool key alt+F4
for _ in $(seq 1 50); do visible || break; sleep 0.1; done
visible && fail "Alt+F4 did not hide the window"
kill -0 "$wallet_pid" 2>/dev/null || fail "the program ended on Alt+F4"
echo "e2e-win: Alt+F4 hid the window; the program runs on"

# A second start shows the running wallet and ends at once.
timeout 60 wine "$bin/vrnt_wallet.exe" >"$work/second.log" 2>&1
second=$?
[ "$second" = 0 ] || fail "the second start ended with $second"
for _ in $(seq 1 50); do visible && break; sleep 0.1; done
visible || fail "the second start did not bring the window back"
echo "e2e-win: a second start showed the running window and ended with 0"
shot 6-shown-again 1
echo "e2e-win: passed; screenshots in $shots"
exit 0
