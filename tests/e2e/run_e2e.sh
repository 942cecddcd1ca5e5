#!/usr/bin/env bash
# End-to-end run of the real program: starts vrnt_devnet and vrnt_wallet on a private X server
# (Xvfb) with a private D-Bus session and accessibility bus, then drives the wallet through its
# accessible names (AT-SPI) with e2e_wallet.py: create a wallet, receive faucet VRNT, add a contact,
# send to it, look at the wallets screen, then send USDT from a new TRON wallet through real blocks. Screenshots land in <out>/screenshots.
#
# With the scenario "unwritable-settings" the settings folder cannot be made (a file stands in its
# place), and the run checks that a new wallet's phrase stays on the seed screen with the error.
#
# Usage: run_e2e.sh <vrnt_wallet> <vrnt_devnet> <out dir> [wallet|unwritable-settings]
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool of the test itself is missing).
set -uo pipefail

wallet="$1"
devnet_program="$2"
out="$3"
scenario="${4:-wallet}"
here="$(cd "$(dirname "$0")" && pwd)"

for tool in Xvfb dbus-daemon import /usr/libexec/at-spi-bus-launcher; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "e2e: skipped, $tool is missing (scripts/setup installs it)"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "e2e: skipped, python3-pyatspi is missing (scripts/setup installs it)"
    exit 77
fi
for program in "$wallet" "$devnet_program"; do
    if [ ! -x "$program" ]; then
        echo "e2e: $program is not built"
        exit 1
    fi
done

rm -rf "$out"
mkdir -p "$out/screenshots" "$out/home" "$out/run"
chmod 700 "$out/run"
work="$(cd "$out" && pwd)"

# Everything the wallet keeps (settings, key file) stays inside the output directory.
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
export XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_LOGGING_RULES WAYLAND_DISPLAY

pids=()
cleanup() {
    # Newest first; each was started here, and only these are stopped.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
    done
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

# Waits (at most about 10 s) until the file has a first line.
wait_for_line() {
    for _ in $(seq 1 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# A private X server on the first free display.
Xvfb -displayfd 3 -screen 0 640x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for_line "$work/display" || { echo "e2e: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# A private session bus that activates nothing: the Secret Service is absent, so the wallet keeps
# its data key in a file under $XDG_DATA_HOME; the accessibility bus hangs off it.
cat >"$work/session.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/session.conf" --nofork --print-address=3 3>"$work/session.address" \
    >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for_line "$work/session.address" || { echo "e2e: dbus-daemon did not start"; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/session.address")"
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$work/atspi.log" 2>&1 &
pids+=($!)

# The devnet on free ports, with a faucet, strict about request lengths as real proxies are; its
# first lines name the ports it took.
"$devnet_program" --ports 0,0,0 --tron-port 0 --faucet 1000 --strict --state "$work/devnet-state.json" \
    >"$work/devnet.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    grep -q '^VRNT_NODES=' "$work/devnet.log" && break
    sleep 0.1
done
nodes="$(sed -n 's/^VRNT_NODES=//p' "$work/devnet.log")"
tron="$(sed -n 's/^TRON API listening on //p' "$work/devnet.log")"
[ -n "$nodes" ] || { echo "e2e: the devnet did not start"; cat "$work/devnet.log"; exit 1; }
export VRNT_NODES="$nodes"
[ -n "$tron" ] && export VRNT_TRON_API="$tron"
export VRNT_UPDATE_URL="${nodes%%,*}/version"

if [ "$scenario" = unwritable-settings ]; then
    mkdir -p "$XDG_CONFIG_HOME"
    : >"$XDG_CONFIG_HOME/Varnet"
fi
"$wallet" >"$work/wallet.log" 2>&1 &
wallet_pid=$!
pids+=($wallet_pid)

/usr/bin/python3 "$here/e2e_wallet.py" --pid "$wallet_pid" --nodes "$nodes" --tron "$tron" --shots "$work/screenshots" \
    --scenario "$scenario"
status=$?
if [ $status -ne 0 ]; then
    echo "e2e: failed; logs in $work"
    tail -n 20 "$work/wallet.log"
    exit 1
fi
echo "e2e: passed; screenshots in $work/screenshots"
exit 0
