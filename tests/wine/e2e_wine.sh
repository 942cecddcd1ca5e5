#!/usr/bin/env bash
# End-to-end run of the Windows program under wine: vrnt_wallet.exe on a private X server (Xvfb)
# in a fresh wine prefix, against the devnet running natively on 127.0.0.1. Driven like a user
# with a mouse and a keyboard (xdotool): the window opens 400 x 700 titled "VRNT Wallet", the
# splash gives way to the seed screen, a new wallet is created (its phrase stored DPAPI-sealed),
# the home screen shows the faucet's VRNT, the send screen's confirmation dialog opens and is
# cancelled, and its scanner opens (no camera under wine). Screenshots land in <out>/screenshots.
#
# Usage: e2e_wine.sh <dir holding vrnt_wallet.exe and data/> <vrnt_devnet> <out dir>
#                    [installer [signed upgrade-installer upgrade-version update-version trust-root stage]]
# With an installer, it is installed silently (/S) first and the installed program is the one run.
# With the rest, the program's life with installers follows (see "Installers" below): <signed> is
# make_signed_installers.sh's folder (ca.der, leaf.sha256, update_signed.exe: the update variant of
# <update-version>), <upgrade-installer> the shipping installer packed as <upgrade-version>,
# <trust-root> trust_root.exe, <stage> the install tree every installer carries.
# Exit codes: 0 passed, 1 failed, 77 skipped (a tool of the test itself is missing).
set -uo pipefail

bin="$1"
devnet_program="$2"
out="$3"
installer="${4:-}"
signed="${5:-}"
upgrade_installer="${6:-}"
upgrade_version="${7:-}"
update_version="${8:-}"
trust_root="${9:-}"
stage="${10:-}"
lifecycle=0
[ -n "$installer" ] && [ -n "$stage" ] && lifecycle=1

for tool in Xvfb wine wineserver xdotool xwininfo import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "e2e-win: skipped, $tool is missing (scripts/setup installs it)"
        exit 77
    fi
done
for file in "$bin/vrnt_wallet.exe" "$bin/data/app.so" "$devnet_program"; do
    [ -e "$file" ] || { echo "e2e-win: $file is not built"; exit 1; }
done
if [ "$lifecycle" = 1 ]; then
    for file in "$signed/ca.der" "$signed/leaf.sha256" "$signed/update_signed.exe" "$upgrade_installer" \
        "$trust_root" "$stage/vrnt_wallet.exe"; do
        [ -e "$file" ] || { echo "e2e-win: $file is not built"; exit 1; }
    done
fi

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

# The devnet's release host: a release is published by writing releases/release.json.
mkdir -p "$work/releases"
"$devnet_program" --ports 0,0,0 --tron-port 0 --faucet 1000 --strict --state "$work/devnet-state.json" \
    --release-dir "$work/releases" >"$work/devnet.log" 2>&1 &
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

if [ "$lifecycle" = 1 ]; then
    # The run's throw-away root, trusted as a user trusts a publisher's: the update is signed under it.
    ca_file="$(cd "$signed" && pwd)/ca.der"
    wine "$trust_root" "Z:${ca_file//\//\\}" >"$work/trust-root.log" 2>&1 ||
        fail "the test root could not be put in the user's root store ($(cat "$work/trust-root.log"))"
    # The wallet takes installers from this signer only (the release build names its own).
    VRNT_UPDATE_SIGNER_SHA256="$(cat "$signed/leaf.sha256")"
    export VRNT_UPDATE_SIGNER_SHA256
fi

if [ -n "$installer" ]; then
    # A per-user install refuses the machine's Program Files (given with /D=, which passes no
    # directory page; cmd hands the path over unquoted, as /D= needs it): exit code 2, nothing there.
    cp "$installer" "$WINEPREFIX/drive_c/vrnt_setup.exe"
    wine cmd /c 'C:\vrnt_setup.exe /S /D=C:\Program Files\VRNT Wallet' >"$work/installer-pf.log" 2>&1
    code=$?
    rm -f "$WINEPREFIX/drive_c/vrnt_setup.exe"
    [ "$code" = 2 ] || fail "an install into Program Files ended with $code, not 2"
    [ -e "$WINEPREFIX/drive_c/Program Files/VRNT Wallet" ] && fail "an install into Program Files left files there"
    echo "e2e-win: an install into Program Files was refused (exit code 2)"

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

# The scanner in the program itself: Media Foundation starts (wine has it), finds no camera and the
# scanner says so beside its picture sources. Esc leaves it.
click 359 180 # "Сканировать QR-код"
shot 5a-scanner 1
kill -0 "$wallet_pid" 2>/dev/null || fail "the program ended when the scanner opened"
xdotool key Escape
sleep 1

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
if [ "$lifecycle" = 0 ]; then
    echo "e2e-win: passed; screenshots in $shots"
    exit 0
fi

# ---- Installers: the wallet's life with its installer and uninstaller, and its own update.

# "Обновить" in the update dialog, in the window's own pixels (400 x 700).
update_button_x=300
update_button_y=475

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VRNT Wallet'
# The installed version as the uninstall entry tells it; empty without an entry.
installed_version() {
    wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *DisplayVersion *REG_SZ *//p'
}
# Processes whose command line matches the extended regular expression $1; an ended process that
# its parent has not reaped yet has none. (From /proc: no procps needed. A pattern with "\." never
# matches grep's own command line.)
processes_matching() { grep -l -a -E "$1" /proc/[0-9]*/cmdline 2>/dev/null; }
wallet_processes() { processes_matching 'vrnt_wallet\.exe'; }
# Waits (at most $2 tenths of a second) for the command in $1 to succeed.
wait_until() {
    for _ in $(seq 1 "$2"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}
# Marks the installed program as the copy an install must replace: an old file time on the program
# and the module (locked while a wallet runs), and a line of our own in the configuration.
mark_installed_copy() {
    touch -d '2001-01-01 00:00:00' "$bin/vrnt_wallet.exe" "$bin/data/app.so"
    printf '; e2e: the copy before the install\n' >>"$bin/data/config.ini"
}
# The installed files are the install tree's, written by the last install (none of the marks left).
check_replaced() {
    local old file
    old=$(date -d '2001-01-01 00:00:00' +%s)
    for file in vrnt_wallet.exe data/app.so; do
        [ "$(stat -c %Y "$bin/$file")" != "$old" ] || fail "$1: $file was not replaced"
    done
    grep -q 'e2e: the copy before' "$bin/data/config.ini" && fail "$1: data/config.ini was not replaced"
    (cd "$stage" && find . -type f) | while read -r file; do
        cmp -s "$stage/$file" "$bin/$file" || { echo "$file"; break; }
    done | grep -q . && fail "$1: an installed file differs from the install tree"
    return 0
}
# The one wallet window on screen (a newly started program's); sets window and geometry.
find_window() {
    window=""
    wait_until 'window="$(xdotool search --onlyvisible --name "^VRNT Wallet\$" 2>/dev/null | head -1)"; [ -n "$window" ]' "$1" ||
        return 1
    geometry="$(xwininfo -id "$window")"
}
hide_to_tray() {
    click 60 30 # the title bar's empty left end
    xdotool key alt+F4
    wait_until '! visible' 50 || fail "Alt+F4 did not hide the window"
}
# Waits for the script's own wallet process to end (at most $1 tenths of a second) and sets
# wallet_code to its exit code; fails the run when it does not end.
wait_for_wallet_end() {
    wait_until '! kill -0 "$wallet_pid" 2>/dev/null' "$1" || fail "$2"
    wait "$wallet_pid"
    wallet_code=$?
}

# 1. An upgrade installed with /S while the wallet sits in the tray: the installer asks it to quit,
#    the wallet ends with 0, the installer replaces every file and starts the program again.
hide_to_tray
mark_installed_copy
[ "$(installed_version)" = 1.0.0 ] || fail "the first install's entry tells version '$(installed_version)'"
started=$SECONDS
wine "$upgrade_installer" /S >"$work/upgrade.log" 2>&1
code=$?
[ "$code" = 0 ] || fail "the $upgrade_version installer ended with $code over a running wallet"
wait_for_wallet_end 100 "the wallet in the tray is still running after the upgrade"
[ "$wallet_code" = 0 ] || fail "the wallet asked to quit by the installer ended with $wallet_code"
echo "e2e-win: $upgrade_version installed with /S in $((SECONDS - started)) s; the wallet in the tray quit with 0"
[ "$(installed_version)" = "$upgrade_version" ] || fail "after the upgrade the entry tells '$(installed_version)'"
check_replaced "the upgrade"
find_window 600 || fail "the upgraded program was not started again"
[ -n "$(wallet_processes)" ] || fail "no wallet process after the upgrade"
echo "e2e-win: the installer started $upgrade_version again: window shown"
shot 7-upgraded-restarted 3

# 2. An uninstall while the wallet runs (in the tray): it quits, every file and the entry go.
hide_to_tray
started=$SECONDS
wine "$bin/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
# The uninstaller hands over to a copy of itself in the temporary folder and ends at once.
wait_until '[ -z "$(wallet_processes)" ]' 600 || fail "the wallet still runs after the uninstall began"
wait_until '[ ! -e "$bin" ]' 600 || fail "the uninstall left $(find "$bin" | head -3 | tr '\n' ' ')"
[ -z "$(installed_version)" ] || fail "the uninstall entry is still there"
echo "e2e-win: uninstalled in $((SECONDS - started)) s while running: the wallet quit, files and entry gone"

# 3. The update through the wallet: the devnet announces the signed $update_version, "Обновить"
#    downloads and verifies it, the wallet ends with 0 within seconds, the installer replaces the
#    program and starts the new version.
wine "$installer" /S >"$work/reinstall.log" 2>&1 || fail "installing 1.0.0 again ended with $?"
[ "$(installed_version)" = 1.0.0 ] || fail "the reinstall's entry tells '$(installed_version)'"
mark_installed_copy
update_file="vrnt_wallet_${update_version}_setup.exe"
cp "$signed/update_signed.exe" "$work/releases/$update_file"
printf '{"app_version": "%s", "download_url": "%s"}\n' "$update_version" "$update_file" \
    >"$work/releases/release.json.new"
mv "$work/releases/release.json.new" "$work/releases/release.json"

wine "$bin/vrnt_wallet.exe" >"$work/wallet-update.log" 2>&1 &
wallet_pid=$!
pids+=($wallet_pid)
find_window 600 || fail "the reinstalled program showed no window"
# The home screen checks 2 s after it is shown; the dialog is up when the check's result is logged.
wait_until 'grep -q "Результат: {" "$work/wallet-update.log"' 300 ||
    fail "the wallet saw no update offer (log: $(tail -n 3 "$work/wallet-update.log"))"
shot 8-update-offered 1
click "$update_button_x" "$update_button_y" # "Обновить"
clicked_ms=$(date +%s%3N)
shot 9-update-downloading 0.2 &
# The installer starts once the download is verified; the wallet is to be gone within seconds.
installer_ms=""
for _ in $(seq 1 1200); do
    [ -z "$installer_ms" ] && [ -n "$(processes_matching "${update_file//./\\.}")" ] && installer_ms=$(date +%s%3N)
    kill -0 "$wallet_pid" 2>/dev/null || break
    sleep 0.05
done
ended_ms=$(date +%s%3N)
wait_for_wallet_end 1 "the wallet did not end after \"Обновить\" (log: $(tail -n 3 "$work/wallet-update.log"))"
[ "$wallet_code" = 0 ] || fail "the wallet ended with $wallet_code after starting the update"
if [ -n "$installer_ms" ]; then
    echo "e2e-win: the installer started $((installer_ms - clicked_ms)) ms after \"Обновить\";" \
        "the wallet ended with 0 $((ended_ms - installer_ms)) ms after that"
    [ $((ended_ms - installer_ms)) -le 10000 ] || fail "the wallet took more than 10 s to end after the installer started"
else
    echo "e2e-win: the wallet ended with 0, $((ended_ms - clicked_ms)) ms after \"Обновить\""
fi
# Withdrawn, so that the new version's own check finds nothing newer to offer.
rm -f "$work/releases/release.json"
saved="$(find "$WINEPREFIX/drive_c/users" -path "*/Varnet/VRNT Wallet/updates/$update_file" | head -1)"
[ -n "$saved" ] && cmp -s "$saved" "$signed/update_signed.exe" || fail "the downloaded installer is not the published one"
wait_until '[ "$(installed_version)" = "$update_version" ]' 600 ||
    fail "the update did not install: the entry tells '$(installed_version)'"
check_replaced "the update"
find_window 600 || fail "the updated program was not started"
[ -n "$(wallet_processes)" ] || fail "no wallet process after the update"
echo "e2e-win: $update_version installed by the update and started: window shown"
shot 10-updated-started 3
echo "e2e-win: passed; screenshots in $shots"
exit 0
