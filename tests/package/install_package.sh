#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian and the desktop validators, installs it with
# apt, starts the installed program under Xvfb until its window shows, stops it, purges the package
# and checks that nothing of it is left.
# Usage: install_package.sh <source root> <out dir>
# Exit codes: 0 passed, 1 failed, 77 skipped (not root, or a tool of the test is missing).
set -uo pipefail
root="$1"
out="$2"
if [ "$(id -u)" != 0 ]; then
    echo "package: skipped, installing a package needs root"
    exit 77
fi
for tool in apt-get dpkg Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null 2>&1 || { echo "package: skipped, $tool is missing"; exit 77; }
done

rm -rf "$out"
mkdir -p "$out/home" "$out/run"
chmod 700 "$out/run"
work="$(cd "$out" && pwd)"
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }

failures=0
fail() {
    echo "package: FAILED: $*"
    failures=$((failures + 1))
}

started=$SECONDS
deb="$(bash "$root/scripts/package" 2>"$work/package.log" | tail -1)"
if [ ! -f "$deb" ]; then
    tail -40 "$work/package.log"
    echo "package: FAILED: scripts/package made no package"
    exit 1
fi
echo "package: built $deb ($(du -h "$deb" | cut -f1)) in $((SECONDS - started)) s"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors"
echo "package: lintian says:"
sed 's/^/    /' "$work/lintian.log"

# The package's own files must not be there before, or the purge check proves nothing.
if dpkg-query -W -f='${Status}' vrnt-wallet 2>/dev/null | grep -q 'installed'; then
    echo "package: vrnt-wallet was installed before the test; purging it first"
    apt_get purge vrnt-wallet >/dev/null
fi

pid=""
xvfb=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    if dpkg-query -W -f='${Status}' vrnt-wallet 2>/dev/null | grep -q 'installed'; then
        apt_get purge vrnt-wallet >/dev/null 2>&1
    fi
}
trap cleanup EXIT

apt_get install "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; echo "package: FAILED: apt-get install"; exit 1; }
dpkg-query -L vrnt-wallet >"$work/files.txt"
echo "package: installed $(wc -l <"$work/files.txt") paths"

# The installed layout: the program in its private folder with data/ beside it, reached through
# the link on PATH; menu entry, icons and AppStream data where desktops look.
for path in /usr/lib/vrnt-wallet/vrnt_wallet /usr/lib/vrnt-wallet/data/app.so \
    /usr/lib/vrnt-wallet/data/config.ini /usr/lib/vrnt-wallet/data/assets_bundle/assets/bip39_en.txt \
    /usr/share/applications/vrnt-wallet.desktop /usr/share/metainfo/net.varnet.vrnt_wallet.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/vrnt-wallet.png /usr/share/icons/hicolor/256x256/apps/vrnt-wallet.png \
    /usr/share/man/man1/vrnt-wallet.1.gz /usr/share/doc/vrnt-wallet/copyright; do
    [ -f "$path" ] || fail "$path is not installed"
done
[ "$(readlink -f /usr/bin/vrnt-wallet)" = /usr/lib/vrnt-wallet/vrnt_wallet ] || fail "/usr/bin/vrnt-wallet does not lead to the program"
grep -qx 'Exec="/usr/bin/vrnt-wallet"' /usr/share/applications/vrnt-wallet.desktop || fail "the menu entry does not start /usr/bin/vrnt-wallet"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/vrnt-wallet.desktop || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net /usr/share/metainfo/net.varnet.vrnt_wallet.metainfo.xml || fail "appstreamcli validate"
fi
if dpkg-query -W -f='${Depends}' vrnt-wallet | grep -q 'libqt6widgets6'; then :; else
    fail "the dependencies lack Qt (dpkg-shlibdeps did not run?)"
fi
# Nothing of the debug information is installed.
if file -L /usr/lib/vrnt-wallet/vrnt_wallet /usr/lib/vrnt-wallet/data/app.so | grep -q 'not stripped'; then
    fail "the installed program or module is not stripped"
fi

# The installed program, started as a user would (the name on PATH) on a private X server.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM=xcb VRNT_INSTANCE_NAME="package-test-$$"
unset QT_LOGGING_RULES WAYLAND_DISPLAY
Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

vrnt-wallet >"$work/wallet.out" 2>"$work/wallet.err" &
pid=$!
window=""
for _ in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --name '^VRNT Wallet$' 2>/dev/null | head -1)"
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$window" ]; then
    fail "the installed program showed no window"
    cat "$work/wallet.err"
else
    geometry="$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')"
    echo "package: window $window, $geometry"
    [ "$geometry" = 400x700 ] || fail "the window is $geometry, not 400x700"
    sleep 1
    import -window root "$work/installed.png"
    echo "package: screenshot $work/installed.png"
fi
# The program stays in the tray when its window closes; SIGTERM (as at the end of a session) ends it.
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not stop on SIGTERM"
else
    wait "$pid"
    echo "package: the program stopped with code $?"
fi
pid=""

apt_get purge vrnt-wallet >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
dpkg-query -W -f='${Status}' vrnt-wallet 2>/dev/null | grep -q 'installed' && fail "still installed after the purge"
left=0
while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        # A folder may stay only when another package owns it too.
        if ! dpkg-query -S "$path" >/dev/null 2>&1; then
            echo "package: left behind: $path/"; left=$((left + 1))
        fi
    elif [ -e "$path" ] || [ -L "$path" ]; then
        echo "package: left behind: $path"; left=$((left + 1))
    fi
done <"$work/files.txt"
[ -e /usr/lib/vrnt-wallet ] && { echo "package: left behind: /usr/lib/vrnt-wallet"; left=$((left + 1)); }
[ "$left" = 0 ] || fail "$left paths are left after the purge"

if [ "$failures" != 0 ]; then
    echo "package: $failures checks failed"
    exit 1
fi
echo "package: passed in $((SECONDS - started)) s"
