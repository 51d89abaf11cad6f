#!/usr/bin/env bash
# Makes dist/ruvex-windows-x64.zip: what a Windows user unzips and runs.
# Builds for Windows first (scripts/build-windows.sh, with the desktop program).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build-windows.sh --app=yes

bin=build-windows/bin
stage=$(mktemp -d "${TMPDIR:-/tmp}/ruvex-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
top=$stage/ruvex
mkdir -p "$top"

cp "$bin/Vantrel_Ruvex_ABB.exe" "$bin/ruvex.exe" "$top/"
cp "$bin"/Qt6{Core,Gui,Widgets}.dll "$bin"/libstdc++-6.dll "$bin"/libgcc_s_seh-1.dll "$bin"/libwinpthread-1.dll "$top/"
# The window stops without the icon plugin; the About logo is a GIF.
for plugin in platforms/qwindows imageformats/qico imageformats/qgif styles/qwindowsvistastyle; do
    mkdir -p "$top/$(dirname "$plugin")"
    cp "$bin/$plugin.dll" "$top/$plugin.dll"
done
mkdir -p "$top/translations"
cp "$bin"/translations/*.qm "$top/translations/"
# Both programs read language.xml and the pictures from their working
# directory, which is the folder they are started in.
cp data/*.xml data/*.png data/*.gif data/*.ico "$top/"
x86_64-w64-mingw32-strip --strip-unneeded "$top"/*.exe "$top"/*.dll "$top"/*/*.dll

version=$(sed -n 's/^project(ruvex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed 's/$/\r/' >"$top/README-Windows.txt" <<EOF
Ruvex $version for Windows (64-bit)

Unzip the whole folder anywhere you can write to, for example your Documents
folder, and keep its files together.

Desktop program: double-click Vantrel_Ruvex_ABB.exe, then File > Open folder
and pick the folder that holds the robot backups (ZIP, TAR or folders).

Batch command, from a command prompt in this folder:
    ruvex list C:\\path\\to\\backups
    ruvex robot-info C:\\path\\to\\backups -o inventory.xlsx
    ruvex --help
Write a folder without a trailing backslash inside quotes ("C:\\line", not
"C:\\line\\"); ruvex mends the one left at the end of the command line.

Both programs read language.xml and the pictures from the folder they are
started in (this one). language.xml holds the Polish, English and German texts;
a language chosen in the menu is stored in it, so the folder must be writable.
The translations folder holds Qt's own dialog texts in those languages.

RAPID modules are read in the Windows ANSI code page. Set the environment
variable RUVEX_ANSI_CODEPAGE (e.g. 1250) for backups written in another one.
EOF

mkdir -p dist
rm -f dist/ruvex-windows-x64.zip
(cd "$stage" && zip -qr9 "$OLDPWD/dist/ruvex-windows-x64.zip" ruvex)
echo "dist/ruvex-windows-x64.zip: $(du -k dist/ruvex-windows-x64.zip | cut -f1) KiB," \
    "$(find "$top" -type f | wc -l) files, $(du -sk "$top" | cut -f1) KiB unpacked"
