#!/usr/bin/env bash
# The native devnet control API for CTest (fixture devnet_control, see devnet_control.cmake).
#   devnet_control.sh start PROGRAM PORT DIR   start `PROGRAM --control-port PORT` in the background;
#                                              its pid and log go to DIR; returns once it listens
#   devnet_control.sh stop DIR                 stop the one started with DIR
set -euo pipefail

# Ended, or a zombie: started by an earlier call of this script, the program is reaped by whichever
# process adopted it, which may take its time.
ended() {
    local state
    state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

stop() {
    local dir=$1 pid
    [ -f "$dir/devnet.pid" ] || return 0
    pid=$(cat "$dir/devnet.pid")
    rm -f "$dir/devnet.pid"
    # Only the process this script started: a pid from an old run may name another program by now.
    grep -qa -- '--control-port' "/proc/$pid/cmdline" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 100); do
        ended "$pid" && return 0
        sleep 0.05
    done
    echo "devnet_control: $pid did not stop on SIGTERM; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
}

case ${1:-} in
    start)
        program=$2 port=$3 dir=$4
        if [ ! -x "$program" ]; then
            echo "devnet_control: '$program' is not the native vrnt_devnet program: build the target" \
                "vrnt_devnet in a Linux build folder and configure this one with" \
                "-DVRNT_DEVNET_PROGRAM=<that folder>/bin/vrnt_devnet (scripts/build-windows does both)" >&2
            exit 1
        fi
        mkdir -p "$dir"
        stop "$dir" # one left behind by an interrupted run
        # Every stream redirected: CTest waits for the test's output to close, not for the test.
        "$program" --control-port "$port" </dev/null >"$dir/devnet.log" 2>&1 &
        pid=$!
        echo "$pid" >"$dir/devnet.pid"
        for _ in $(seq 100); do
            if grep -q '^Control API listening on ' "$dir/devnet.log"; then
                cat "$dir/devnet.log"
                exit 0
            fi
            if ended "$pid"; then
                rm -f "$dir/devnet.pid"
                echo "devnet_control: vrnt_devnet ended at start:" >&2
                cat "$dir/devnet.log" >&2
                exit 1
            fi
            sleep 0.1
        done
        echo "devnet_control: vrnt_devnet did not listen within 10 s" >&2
        stop "$dir"
        exit 1
        ;;
    stop)
        stop "$2"
        ;;
    *)
        echo "usage: devnet_control.sh start PROGRAM PORT DIR | stop DIR" >&2
        exit 2
        ;;
esac
