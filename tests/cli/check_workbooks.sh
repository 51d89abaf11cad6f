#!/usr/bin/env bash
# Writes the three workbooks, the zone audit, the backup changes and the weld-spot plan check from examples/ with the batch command and has
# LibreOffice (headless) open each and save its shown sheet as CSV. A workbook
# the office program could not read gives no CSV; one it had to repair loses
# its cells. Then prints the workbooks of a line of 40 robots to PDF: every
# page is landscape and holds whole rows with the captions above them (a sheet
# wider than its page would print its right-hand columns on pages of their
# own). The layout checks of check_layout.py read the ODS and PDF files
# LibreOffice saves. Skipped (exit 77) where LibreOffice is not installed; the
# print check also needs pdfinfo and pdftotext (scripts/install-deps.sh
# installs all of them).
set -euo pipefail
ruvex=$(realpath "$1") data=$(realpath "$2") examples=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
soffice=$(command -v soffice || true)
[ -n "$soffice" ] || { echo "LibreOffice not installed: skipped"; exit 77; }
# the system's Python, which has the Debian modules the layout checks read with
python=/usr/bin/python3
[ -x "$python" ] || python=python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$data"/*.xml "$data"/*.png "$work"/
cd "$work"
"$ruvex" robot-info "$examples" -o robots.xlsx >/dev/null
"$ruvex" collisions "$examples" -o zones.xlsx >/dev/null 2>&1
"$ruvex" spots "$examples" -o spots.xlsx >/dev/null 2>&1
"$ruvex" audit "$examples" -o audit.xlsx >/dev/null 2>&1
"$ruvex" changes "$examples" -o changes.xlsx --from ZA0712_05R01_Backup_20240311.tar \
    --to ZA0712_05R01_Backup_20240605.zip >/dev/null
"$ruvex" plan "$examples" --plan "$examples/plan/weld-spots.csv" -o plan.xlsx >/dev/null 2>&1

# Three robots whose lowest zone is named only by the last one: each block's
# colour rules must still test its own type cells.
for i in 1 2 3; do
    d=order/ZA0712_05R0$i
    mkdir -p "$d/RAPID/TASK1/PROGMOD"
    sed "s/ZA0712_05R02/ZA0712_05R0$i/" "$examples/ZA0712_05R02_Backup_20240605/system.xml" >"$d/system.xml"
    case $i in 1) zones="5 6" ;; 2) zones="3 6" ;; 3) zones="1 3" ;; esac
    {
        echo "MODULE Main"
        echo "    PROC Weld()"
        for z in $zones; do echo "        MoveL_CollReq $z,p1,vmax,z50,tGun1;"; done
        for z in $zones; do echo "        MoveL_CollClr $z,p1,vmax,z50,tGun1;"; done
        echo "    ENDPROC"
        echo "ENDMODULE"
    } >"$d/RAPID/TASK1/PROGMOD/Main.mod"
done
"$ruvex" collisions order --all -o order_zones.xlsx >/dev/null
# our own workbooks in Polish and German too, whose captions are longer
for lang in pl de; do
    mkdir -p "data_$lang"
    cp "$data"/*.png "data_$lang"/
    sed "s|<active>[a-z]*</active>|<active>$lang</active>|" "$data/language.xml" >"data_$lang/language.xml"
    "$ruvex" audit "$examples" --data "data_$lang" -o "audit_$lang.xlsx" >/dev/null 2>&1
    "$ruvex" changes "$examples" --data "data_$lang" -o "changes_$lang.xlsx" >/dev/null
    "$ruvex" plan "$examples" --data "data_$lang" --plan "$examples/plan/weld-spots.csv" -o "plan_$lang.xlsx" \
        >/dev/null 2>&1
done

# A private profile per run, so a desktop user's running office is neither
# used nor disturbed, and two runs side by side do not share one.
office() { # format, output folder, files
    local format=$1 out=$2
    shift 2
    # -k: the office program's launcher can outlive a TERM
    timeout -k 10 180 "$soffice" -env:UserInstallation=file://"$work"/profile --headless --norestore \
        --convert-to "$format" --outdir "$out" "$@" >/dev/null 2>&1
}
office csv csv robots.xlsx zones.xlsx spots.xlsx audit.xlsx changes.xlsx plan.xlsx
office ods ods robots.xlsx zones.xlsx spots.xlsx audit.xlsx changes.xlsx order_zones.xlsx plan.xlsx \
    audit_pl.xlsx changes_pl.xlsx plan_pl.xlsx audit_de.xlsx changes_de.xlsx plan_de.xlsx
# 11-point text printed unscaled, the measure of the printed text's size
"$python" -c 'import openpyxl; b = openpyxl.Workbook(); b.active["A1"] = "Calibration"; b.save("calibration.xlsx")'
office pdf pdf calibration.xlsx audit.xlsx changes.xlsx plan.xlsx

fail=0
expect() { # file, text
    if ! grep -q -- "$2" "csv/$1"; then
        echo "csv/$1 lacks \"$2\""
        fail=1
    fi
}
for f in robots zones spots audit changes plan; do
    [ -s "csv/$f.csv" ] || { echo "$f.xlsx: LibreOffice wrote no CSV"; fail=1; }
done
[ $fail -eq 0 ] || exit 1
expect robots.csv "ZA0712_05R01"
expect robots.csv "X"
expect zones.csv "ZA0712_06R04"   # the matrix sheet opens first
expect spots.csv "Station"
expect audit.csv "Severity,Finding,Zones"   # the findings sheet opens first
expect audit.csv "one robot only"
expect changes.csv "ZA0712_05R01_Backup_20240311.tar"   # the summary sheet opens first
expect plan.csv "Severity,Finding,Spot"   # the findings sheet opens first
expect plan.csv "missing (planned, not programmed)"
[ -z "${KEEP_CSV:-}" ] || cat csv/*.csv | head -20
[ $fail -eq 0 ] || exit 1

# A point moved from -1E+308 to 1E+308 and one whose differences as doubles
# need 17 digits: openpyxl takes the comparison, the overflow as the text
# #NUM!, the differences as numbers to the micrometre.
for side in old new; do
    d=extreme/R_$side
    mkdir -p "$d/RAPID/TASK1/PROGMOD"
    cp "$examples/ZA0712_05R02_Backup_20240605/system.xml" "$d/system.xml"
    if [ $side = old ]; then x=-1E+308 y=2856.93; else x=1E+308 y=2749.04; fi
    cat >"$d/RAPID/TASK1/PROGMOD/Main.mod" <<EOF
MODULE Main
    CONST robtarget pFar:=[[$x,0,0],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    CONST robtarget pNear:=[[$y,-525.98,1126],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
ENDMODULE
EOF
done
"$ruvex" changes extreme -o extreme.xlsx --from R_old --to R_new/ >/dev/null
"$python" - extreme.xlsx <<'EOF' || fail=1
import sys, openpyxl
points = openpyxl.load_workbook(sys.argv[1])["Points"]
rows = {r[4].value: r for r in points.iter_rows(min_row=3)}
far, near = rows["pFar"], rows["pNear"]
assert far[5].value == "moved" and far[12].value == "#NUM!" and far[15].value == "#NUM!", [c.value for c in far]
assert near[12].value == -107.89 and near[15].value == 107.89, [c.value for c in near]
EOF
[ $fail -eq 0 ] || { echo "extreme.xlsx: not read as expected by openpyxl"; exit 1; }

# What LibreOffice made of them: every workbook reads in openpyxl too; the
# colour rules of every robot block test that block's type cells; every sheet
# prints on A4 landscape, the audit, the comparison and the weld-spot plan
# check with text of 7 points at least; rows of wrapped text are high enough
# to show it, and the captions and cell texts of those three fit their columns
# (or wrap) in all three languages; the spot list's comments are notes with
# their texts and boxes.
layout() { "$python" "$here/check_layout.py" "$@" || fail=1; }
for f in robots zones spots audit changes order_zones plan audit_pl changes_pl plan_pl audit_de changes_de plan_de; do
    [ -s "ods/$f.ods" ] || { echo "$f.xlsx: LibreOffice wrote no ODS"; fail=1; }
done
for f in calibration audit changes plan; do
    [ -s "pdf/$f.pdf" ] || { echo "$f.xlsx: LibreOffice wrote no PDF"; fail=1; }
done
[ $fail -eq 0 ] || exit 1
layout valid ./*.xlsx
layout rules ods/zones.ods ods/order_zones.ods
layout paper ods/*.ods pdf/audit.pdf pdf/changes.pdf pdf/plan.pdf
layout text-size pdf/calibration.pdf 7 pdf/audit.pdf pdf/changes.pdf pdf/plan.pdf
layout wrapped ods/audit*.ods ods/changes*.ods ods/plan*.ods
layout headings ods/audit*.ods ods/changes*.ods ods/plan*.ods
layout cells ods/audit*.ods ods/changes*.ods ods/plan*.ods
# every comment of the spot list a note in LibreOffice, with its text and box
layout notes spots.xlsx ods/spots.ods
[ $fail -eq 0 ] || exit 1

if ! command -v pdfinfo >/dev/null || ! command -v pdftotext >/dev/null; then
    echo "pdfinfo/pdftotext not installed: print check skipped"
    exit 0
fi
# 40 folder backups of one robot each, with one zone request and one spot:
# 40 rows on every list sheet.
for i in $(seq -w 1 40); do
    d=line/line_$i
    mkdir -p "$d/RAPID/TASK1/PROGMOD"
    sed "s/ZA0712_05R02/ZA0712_05R$i/" "$examples/ZA0712_05R02_Backup_20240605/system.xml" >"$d/system.xml"
    cat >"$d/RAPID/TASK1/PROGMOD/Main.mod" <<EOF
MODULE Main
    CONST robtarget spt1${i}_A:=[[1216.36,-670.62,1149.17],[0.605087,-0.346796,-0.637316,0.327767],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];
    PROC Weld()
        MoveL_CollReq 5,p1,vmax,z50,tGun1;
        SpotL spt1${i}_A, gun1, 1$i, 1, vmax, tGun1;
    ENDPROC
ENDMODULE
EOF
done
"$ruvex" robot-info line --all -o line_robots.xlsx >/dev/null
"$ruvex" spots line --all -o line_spots.xlsx >/dev/null
"$ruvex" collisions line --all -o line_zones.xlsx >/dev/null
"$ruvex" audit line --all -o line_audit.xlsx >/dev/null 2>&1
"$ruvex" changes line --all -o line_changes.xlsx >/dev/null
office pdf pdf line_robots.xlsx line_spots.xlsx line_zones.xlsx line_audit.xlsx line_changes.xlsx

# file, the most pages it may take, then the texts every page must show:
# the captions of its first and last column and a robot name
check_pages() {
    local file=pdf/$1.pdf most=$2 pages page text
    shift 2
    [ -s "$file" ] || { echo "$file: LibreOffice wrote no PDF"; fail=1; return; }
    pages=$(pdfinfo "$file" | awk '/^Pages:/ { print $2 }')
    if [ "$pages" -gt "$most" ]; then
        echo "$file: $pages pages, at most $most expected"
        fail=1
    fi
    if ! pdfinfo "$file" | awk '/^Page size:/ { exit !($3 > $5) }'; then
        echo "$file: pages are not landscape"
        fail=1
    fi
    for page in $(seq 1 "$pages"); do
        pdftotext -f "$page" -l "$page" -layout "$file" "$work/page.txt"
        for text in "$@"; do
            if ! grep -q -- "$text" "$work/page.txt"; then
                echo "$file: page $page lacks \"$text\""
                fail=1
            fi
        done
    done
}
check_pages line_robots 2 "Robot" "Type" "ZA0712_05R[0-4][0-9]"
check_pages line_spots 3 "Spot no." "Line no." "ZA0712_05R[0-4][0-9]"
# the list sheet's pages; the matrix of 40 robots follows, 14 pages across
check_pages line_zones 18 "ZA0712_05R[0-4][0-9]"
# 40 zones held at the end, then the zone summary and the empty order relation:
# findings two pages across and six down (columns as wide as their texts
# print at 8.5 points, each explanation on three lines), the summary and the
# order sheet one page each
check_pages line_audit 14 "[Zz]one"
# 40 robots without a previous backup on the summary, then six sheets of
# captions only; the wide ones two or three pages across, the robot on each
check_pages line_changes 16 "Robot"
exit $fail
