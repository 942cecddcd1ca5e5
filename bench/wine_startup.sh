#!/usr/bin/env bash
# Start-up of the Windows program under wine next to a bare Qt Widgets window built the same way
# (static Qt, mingw-w64): the time from the start of the process to its first mapped window on a
# private X server, and the peak resident memory of the Windows process, over several runs each.
# Prints figures; never passes or fails on time.
#
# Usage: bench/wine_startup.sh <Windows build folder> [runs]   (default 5 runs)
set -uo pipefail

build="$1"
runs="${2:-5}"
wallet="$build/bin/vrnt_wallet.exe"
floor="$build/bench/vrnt_floor_window.exe"
for file in "$wallet" "$floor"; do
    [ -e "$file" ] || { echo "wine_startup: $file is not built"; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/vrnt-winbench.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export VRNT_INSTANCE_NAME="bench-$$"
# No node answers: the figure is the start to the first frame, not a load.
export VRNT_NODES="http://127.0.0.1:9,http://127.0.0.1:9,http://127.0.0.1:9"
xvfb=""
cleanup() {
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
wineboot --init >/dev/null 2>&1
# One wine server for every run, so that each start is the program's own and not wine's boot.
wineserver -p
# A first start of each pays for wine's own first-time work (fonts, registry); it is not counted.
measure() { # program class -> "milliseconds peak-RSS-KiB"
    local started pid window="" rss=0 peak=0
    started=$(date +%s%3N)
    wine "$1" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do
        window="$(xdotool search --onlyvisible --class "$2" 2>/dev/null | head -1)"
        [ -n "$window" ] && break
        sleep 0.02
    done
    local shown=$(($(date +%s%3N) - started))
    sleep 2 # settled at its first screen
    for windows_pid in $(pgrep -f "$2"); do
        rss=$(awk '/VmHWM/ {print $2}' "/proc/$windows_pid/status" 2>/dev/null)
        [ -n "$rss" ] && [ "$rss" -gt "$peak" ] && peak=$rss
    done
    pkill -9 -f "$2" 2>/dev/null
    wait "$pid" 2>/dev/null
    sleep 1
    [ -n "$window" ] || shown=-1
    echo "$shown $peak"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

measure "$floor" vrnt_floor_window.exe >/dev/null
measure "$wallet" vrnt_wallet.exe >/dev/null
: >"$work/wallet" && : >"$work/floor"
for _ in $(seq 1 "$runs"); do
    measure "$floor" vrnt_floor_window.exe >>"$work/floor"
    measure "$wallet" vrnt_wallet.exe >>"$work/wallet"
done
for name in floor wallet; do
    echo "$name: first window $(cut -d' ' -f1 "$work/$name" | tr '\n' ' ')ms; median $(cut -d' ' -f1 "$work/$name" | median) ms; peak RSS median $(($(cut -d' ' -f2 "$work/$name" | median | cut -d. -f1) / 1024)) MiB"
done
awk -v w="$(cut -d' ' -f1 "$work/wallet" | median)" -v f="$(cut -d' ' -f1 "$work/floor" | median)" \
    'BEGIN {printf "wallet / floor, first window: %.2f\n", w / f}'
echo "sizes: vrnt_wallet.exe $(du -h "$wallet" | cut -f1), data/app.so $(du -h "$build/bin/data/app.so" | cut -f1), floor $(du -h "$floor" | cut -f1)"
