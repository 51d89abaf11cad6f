#!/usr/bin/env bash
# Builds for Windows (scripts/build-windows.sh, same options) and runs under
# Wine: every test program through ctest, the batch command on examples/ into
# a folder with a non-ASCII name (the three reports, read back), and, when the
# desktop program was built, a start of it on a virtual X screen that lists
# examples/ and writes a report.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/build-windows.sh "$@"
jobs=${JOBS:-$(nproc)}
wine_run=$root/scripts/wine-run.sh

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ruvex-windows-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# One Wine server for the whole run, so the tests do not each start one; it
# and Wine's services start here, where they keep no output pipe of ctest's
# open (ctest would wait for them).
export WINEPREFIX=${WINEPREFIX:-${RUVEX_WINDOWS_CACHE:-$HOME/.cache/ruvex-windows}/wine-prefix}
"$wine_run" cmd /c exit 0 </dev/null >/dev/null 2>&1
wineserver -p </dev/null >/dev/null 2>&1 || true # already running
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT

# A network share for the tests: Wine serves \\ruvexhost\share from a link
# under the prefix's dosdevices/unc, made here so a fresh prefix has it. The
# tests build their backups through the local path and hand the program the
# share's.
mkdir -p "$scratch/share" "$WINEPREFIX/dosdevices/unc/ruvexhost"
ln -sfn "$scratch/share" "$WINEPREFIX/dosdevices/unc/ruvexhost/share"
export RUVEX_TEST_SHARE='\\ruvexhost\share'
export RUVEX_TEST_SHARE_FOLDER="Z:${scratch//\//\\}\\share"

echo "== Windows tests under Wine"
# A program Wine fails to start ends at once with no output (seen once in about
# 400 starts with 16 at a time); such a start gets one more try. A test that
# fails on its own merits fails both times.
ctest --test-dir build-windows --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2

echo "== Windows resources: icon, version information, manifest"
# The top-level types of the resource directory objdump prints: 0x0e a group
# icon, 0x10 version information, 0x18 the manifest.
check_resources() {
    local types
    types=$(x86_64-w64-mingw32-objdump -p "$1" |
        sed -n '/The .rsrc Resource Directory section/,$p' | sed -n 's/^[0-9a-f]*   Entry: ID: \(0x[0-9a-f]*\).*/\1/p')
    for t in 0x00000e 0x000010 0x000018; do
        grep -qx "$t" <<<"$types" || { echo "$(basename "$1"): no resource of type $t" >&2; exit 1; }
    done
    x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$1" "$scratch/rsrc"
    grep -aq '<longPathAware[^>]*>true<' "$scratch/rsrc" ||
        { echo "$(basename "$1"): the manifest is not long paths aware" >&2; exit 1; }
    echo "$(basename "$1"): icon, version information and manifest"
}
for exe in build-windows/bin/ruvex.exe build-windows/bin/Vantrel_Ruvex_ABB.exe; do
    [ -f "$exe" ] && check_resources "$exe"
done

echo "== Windows batch command on examples/ into a folder with a non-ASCII name"
work="$scratch/Linia_Łódź"
mkdir -p "$work"
cp data/* "$work/"
for report in robot-info collisions spots; do
    (cd "$work" && "$wine_run" "$root/build-windows/bin/ruvex.exe" "$report" "$root/examples" --all \
        -o "raport_żółw_$report.xlsx" >"$scratch/out" 2>"$scratch/err") ||
        { cat "$scratch/err" >&2; exit 1; }
    tr -d '\r' <"$scratch/out" | grep -qx "raport_żółw_$report.xlsx" || { cat "$scratch/out" >&2; exit 1; }
    unzip -tq "$work/raport_żółw_$report.xlsx" >/dev/null
    unzip -p "$work/raport_żółw_$report.xlsx" 'xl/*' | grep -ac 'ZA0712_0' >/dev/null ||
        { echo "$report: no robot in the workbook" >&2; exit 1; }
    echo "$report: $(stat -c %s "$work/raport_żółw_$report.xlsx") bytes"
done
if ls -A "$work" | grep -q '\.tmp-'; then
    echo "a temporary file was left behind" >&2
    exit 1
fi

if [ -f build-windows/bin/Vantrel_Ruvex_ABB.exe ]; then
    echo "== Windows desktop program under Wine on a virtual X screen"
    # The window tests again, on Qt's Windows platform instead of offscreen:
    # they list folders and write every report through the window's commands.
    (cd "$scratch" && QT_QPA_PLATFORM=windows xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$wine_run" "$root/build-windows/bin/test_app.exe" --gtest_brief=1) >"$scratch/gui.log" 2>&1 ||
        { tail -40 "$scratch/gui.log" >&2; exit 1; }
    tail -1 "$scratch/gui.log"
    # The program itself starts and stays up (it stops at once when a DLL or
    # plugin it needs is missing).
    status=0
    (cd "$work" && timeout 20 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$wine_run" "$root/build-windows/bin/Vantrel_Ruvex_ABB.exe") >/dev/null 2>&1 || status=$?
    [ "$status" -eq 124 ] || { echo "Vantrel_Ruvex_ABB.exe ended at once (status $status)" >&2; exit 1; }
    # Started from another folder, as a double-click or a shortcut starts it: it
    # finds its data files beside itself and starts without a message.
    cp data/language.xml data/vantrel_* build-windows/bin/
    mkdir -p "$scratch/elsewhere"
    status=0
    (cd "$scratch/elsewhere" && timeout 20 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$wine_run" "$root/build-windows/bin/Vantrel_Ruvex_ABB.exe") >/dev/null 2>"$scratch/start.err" || status=$?
    (cd build-windows/bin && rm -f language.xml vantrel_*)
    [ "$status" -eq 124 ] || { echo "Vantrel_Ruvex_ABB.exe ended at once from another folder (status $status)" >&2; exit 1; }
    if grep -q "Cannot start" "$scratch/start.err"; then
        cat "$scratch/start.err" >&2
        exit 1
    fi
    echo "window: its tests passed on the Windows platform, the program was up after 20 s, also started from another folder"
fi
