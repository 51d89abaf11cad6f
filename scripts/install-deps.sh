#!/usr/bin/env bash
# Installs the build and test dependencies from Debian 12 packages (the
# office program, its Calibri-sized font, the PDF tools and Python modules
# are for the test of how LibreOffice shows and prints the workbooks).
# Idempotent: when every package is present it returns without touching apt.
# With --windows: the cross compiler, Wine and the tools the Windows build
# (scripts/build-windows.sh) and its tests need instead.
set -euo pipefail

if [ "${1:-}" = --windows ]; then
    packages=(
        g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
        wine wine64 dpkg-dev perl xvfb xauth zip unzip
    )
else
    packages=(
        g++ cmake make pkg-config
        qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n
        libxlsxwriter-dev libzip-dev libarchive-dev libpugixml-dev zlib1g-dev libdtl-dev
        libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev
        clang libclang-rt-14-dev libcsv-dev
        zip unzip
        libreoffice-calc-nogui fonts-crosextra-carlito poppler-utils python3 python3-openpyxl python3-fonttools
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
