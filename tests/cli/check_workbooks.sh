#!/usr/bin/env bash
# Writes the three workbooks from examples/ with the batch command and has
# LibreOffice (headless) open each and save its shown sheet as CSV. A workbook
# the office program could not read gives no CSV; one it had to repair loses
# its cells. Skipped (exit 77) where LibreOffice is not installed.
set -euo pipefail
ruvex=$(realpath "$1") data=$(realpath "$2") examples=$(realpath "$3")
soffice=$(command -v soffice || true)
[ -n "$soffice" ] || { echo "LibreOffice not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data"/*.xml "$data"/*.png "$work"/
cd "$work"
"$ruvex" robot-info "$examples" -o robots.xlsx >/dev/null
"$ruvex" collisions "$examples" -o zones.xlsx >/dev/null 2>&1
"$ruvex" spots "$examples" -o spots.xlsx >/dev/null 2>&1

# A private profile, so a desktop user's running office is neither used nor disturbed.
timeout 180 "$soffice" -env:UserInstallation=file://"$work"/profile --headless --norestore \
    --convert-to csv --outdir csv robots.xlsx zones.xlsx spots.xlsx >/dev/null 2>&1

fail=0
expect() { # file, text
    if ! grep -q -- "$2" "csv/$1"; then
        echo "csv/$1 lacks \"$2\""
        fail=1
    fi
}
for f in robots zones spots; do
    [ -s "csv/$f.csv" ] || { echo "$f.xlsx: LibreOffice wrote no CSV"; fail=1; }
done
[ $fail -eq 0 ] || exit 1
expect robots.csv "ZA0712_05R01"
expect robots.csv "X"
expect zones.csv "ZA0712_06R04"   # the matrix sheet opens first
expect spots.csv "Station"
[ -z "${KEEP_CSV:-}" ] || cat csv/*.csv | head -20
exit $fail
