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
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT

echo "== Windows tests under Wine"
ctest --test-dir build-windows --output-on-failure -j "$jobs"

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
    unzip -p "$work/raport_żółw_$report.xlsx" xl/sharedStrings.xml | grep -q 'ZA0712_0' ||
        { echo "$report: no robot in the workbook" >&2; exit 1; }
    echo "$report: $(stat -c %s "$work/raport_żółw_$report.xlsx") bytes"
done
if ls -A "$work" | grep -q '\.tmp-'; then
    echo "a temporary file was left behind" >&2
    exit 1
fi

if [ -x build-windows/bin/Vantrel_Ruvex_ABB.exe ] && [ -f build-windows/bin/gui_smoke.exe ]; then
    echo "== Windows desktop program under Wine on a virtual screen"
    cp data/* "$work/"
    (cd "$work" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$wine_run" "$root/build-windows/bin/gui_smoke.exe" "$root/examples" "$work/okno.xlsx")
    unzip -tq "$work/okno.xlsx" >/dev/null
    echo "window: listed examples/ and wrote $(stat -c %s "$work/okno.xlsx") bytes"
fi
