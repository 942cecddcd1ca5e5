#!/usr/bin/env bash
# Runs one cross-built Qt Test program under wine for CTest, in the wine prefix named by WINEPREFIX.
#   run_windows_test.sh --boot       make the prefix (first wineboot, about 15 s)
#   run_windows_test.sh --stop       stop the prefix's wineserver and its services
#   run_windows_test.sh PROGRAM.exe  run the tests; their report is printed, the exit code kept
# A console program's output under wine may not reach a pipe, so the report goes to a file first.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX names the prefix}"
# winemenubuilder would turn a shortcut made in the prefix (the installer test makes one) into a
# menu entry of this machine's desktop. VRNT_WINE_DLL_OVERRIDES adds a test's own (DLLs turned off).
export WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${VRNT_WINE_DLL_OVERRIDES:+;$VRNT_WINE_DLL_OVERRIDES}"

case ${1:-} in
    --boot)
        # A server left running on an earlier prefix of this name would serve the new one badly.
        [ -d "$WINEPREFIX" ] && { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
        # wine now and then fails to start a fresh prefix's first process ("could not load
        # kernel32.dll, status c0000135"); a second boot of a new prefix goes through.
        for attempt in 1 2 3; do
            rm -rf "$WINEPREFIX"
            mkdir -p "$WINEPREFIX"
            if wineboot --init </dev/null >/dev/null 2>&1 && wineserver -w; then
                exit 0
            fi
            wineserver -k >/dev/null 2>&1 || true
            wineserver -w >/dev/null 2>&1 || true
            sleep 1
        done
        echo "run_windows_test: wineboot failed three times" >&2
        exit 1
        ;;
    --stop)
        wineserver -k >/dev/null 2>&1 || true
        exit 0
        ;;
esac

program=$1
shift
report=$(mktemp "${TMPDIR:-/tmp}/vrnt-wintest.XXXXXX")
trap 'rm -f "$report"' EXIT
status=0
# The report's Windows name through the Z: drive (the root, in every prefix wineboot makes), not
# winepath: the first wine program of a run starts the wineserver, which keeps that program's
# standard error open; CTest then counts the test as running until the server exits, near the end of
# the whole run. So the only wine program here is the test, with every stream redirected.
# wine now and then fails to start a process at all (the loader's "could not load kernel32.dll");
# a test that ran has always written its report, so an empty report is tried again, twice at most.
for attempt in 1 2 3; do
    status=0
    wine "$program" -o "Z:${report//\//\\},txt" "$@" </dev/null >/dev/null 2>&1 || status=$?
    [ -s "$report" ] && break
    echo "run_windows_test: $program did not start under wine (attempt $attempt, status $status)"
    sleep 1
done
cat "$report"
exit "$status"
