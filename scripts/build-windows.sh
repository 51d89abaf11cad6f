#!/usr/bin/env bash
# Cross-builds the programs and the tests for 64-bit Windows into
# build-windows/ (binaries in build-windows/bin/), from Debian packages only:
# mingw-w64 and Wine from the archive, and the libraries built from Debian 12's
# own source packages (static), plus Qt from the qt6-base source for the
# desktop program (shared DLLs, Core/Gui/Widgets/Test).
#
# The built libraries and the Windows Qt are kept under
#   ${RUVEX_WINDOWS_CACHE:-~/.cache/ruvex-windows}/libs-<key> and /qt-<key>
# where <key> names the Debian source versions, the compiler and the recipe
# revision below, so a kept machine builds them once. A folder without its
# .complete marker is an interrupted build and is built again.
#
# usage: scripts/build-windows.sh [--app=yes|no|cached] [--deps-only]
#   yes     build the desktop program, building the Windows Qt when missing (default)
#   cached  build the desktop program only when the Windows Qt is already built
#   no      the core, the batch command and the core tests only
# --deps-only builds the cached libraries (and Qt) and stops.
# JOBS sets the parallel jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

app=yes
deps_only=no
for a in "$@"; do
    case "$a" in
    --app=yes | --app=no | --app=cached) app=${a#--app=} ;;
    --deps-only) deps_only=yes ;;
    *) echo "usage: $0 [--app=yes|no|cached] [--deps-only]" >&2; exit 2 ;;
    esac
done
jobs=${JOBS:-$(nproc)}
cache=${RUVEX_WINDOWS_CACHE:-$HOME/.cache/ruvex-windows}
# Bump when a library's or Qt's build flags below change.
recipe_libs=6
recipe_qt=2
recipe_csv=1

log() { echo "build-windows: $*" >&2; }

# --- Debian packages ----------------------------------------------------------
./scripts/install-deps.sh
./scripts/install-deps.sh --windows

# --- source versions and cache keys ------------------------------------------
# The host's -dev packages fix the versions: the Windows libraries are the same
# sources as the Linux build uses, and the Windows Qt must match the host Qt
# whose tools (moc, uic, rcc) it uses.
declare -A src_of=(
    [zlib]=zlib1g-dev [pugixml]=libpugixml-dev [libxlsxwriter]=libxlsxwriter-dev [libzip]=libzip-dev
    [libarchive]=libarchive-dev [bzip2]=libbz2-dev [expat]=libexpat1-dev [googletest]=libgtest-dev [qt6-base]=qt6-base-dev
    [libcsv]=libcsv-dev
)
# deb-src entries for the mirrors already configured, once.
ensure_deb_src() {
    local list=/etc/apt/sources.list.d/ruvex-deb-src.sources
    [ -f "$list" ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    log "adding deb-src entries ($list)"
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$list" >/dev/null
    "${sudo[@]}" apt-get update -qq
}

# The source version built for package $1, which the cache keys name: the
# host's when it is downloaded already or the mirror has it, else the newest
# the mirror has (a mirror keeps only the latest security update).
declare -A version
resolve_version() {
    local pkg=$1 host
    host=$(dpkg-query -W -f='${source:Version}' "${src_of[$pkg]}")
    version[$pkg]=$host
    [ ! -f "$cache/src/${pkg}_${host#*:}.dsc" ] || return 0
    ensure_deb_src
    local offered
    offered=$(apt-cache showsrc --only-source "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV || true)
    [ -n "$offered" ] || { log "the mirror offers no source of $pkg"; exit 1; }
    grep -qxF "$host" <<<"$offered" && return 0
    version[$pkg]=$(head -n1 <<<"$offered")
    log "$pkg $host is not on the mirror; using ${version[$pkg]}"
}
for s in "${!src_of[@]}"; do
    resolve_version "$s"
done
compiler=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
key_of() { # name of a cache folder from the given sources
    local k="r$1-gcc$compiler"
    shift
    for s in "$@"; do k+="_$s${version[$s]}"; done
    echo "$k" | tr ':+~' '..-'
}
libs=$cache/libs-$(key_of "$recipe_libs" zlib bzip2 expat pugixml libxlsxwriter libzip libarchive googletest)
qt=$cache/qt-$(key_of "$recipe_qt" qt6-base)
# libcsv in a folder of its own, so adding it left the other libraries' cache as it was
csv=$cache/csv-$(key_of "$recipe_csv" libcsv)

# Unpacks Debian's source of package $1 at the version resolved above (with
# Debian's patches applied) into $2 and sets `fetched` to the folder; a source
# that cannot be fetched or unpacked ends the script with what apt or
# dpkg-source said. Not in a $(...): an exit there would not end the script.
fetched=
fetch_source() {
    local pkg=$1 dest=$2 v=${version[$1]}
    mkdir -p "$cache/src" "$dest"
    local dsc=$cache/src/${pkg}_${v#*:}.dsc
    if [ ! -f "$dsc" ]; then
        ensure_deb_src
        if ! (cd "$cache/src" && apt-get source -qq --download-only "$pkg=$v") >"$dest/$pkg-fetch.log" 2>&1 ||
            [ ! -f "$dsc" ]; then
            log "cannot fetch the source of $pkg $v:"
            tail -20 "$dest/$pkg-fetch.log" >&2
            exit 1
        fi
    fi
    rm -rf "${dest:?}/$pkg"
    if ! dpkg-source -q -x "$dsc" "$dest/$pkg" >"$dest/$pkg-unpack.log" 2>&1; then
        log "cannot unpack $dsc:"
        tail -20 "$dest/$pkg-unpack.log" >&2
        exit 1
    fi
    fetched=$dest/$pkg
}

toolchain=$root/cmake/mingw-w64-x86_64.cmake
cross=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release)

cmake_configure() { # source dir, build dir, options...
    local s=$1 b=$2
    shift 2
    cmake -S "$s" -B "$b" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$libs" \
        -DCMAKE_FIND_ROOT_PATH="$libs" -DBUILD_SHARED_LIBS=OFF "$@" >"$b.log" 2>&1 ||
        { tail -40 "$b.log" >&2; exit 1; }
}
cmake_make() { # build dir, cmake --build options...
    local b=$1
    shift
    cmake --build "$b" -j "$jobs" "$@" >>"$b.log" 2>&1 || { tail -40 "$b.log" >&2; exit 1; }
}
cmake_lib() { # source dir, build dir, options...: configure, build, install
    cmake_configure "$@"
    cmake_make "$2"
    cmake --install "$2" >>"$2.log" 2>&1 || { tail -40 "$2.log" >&2; exit 1; }
}

build_libs() {
    log "building the libraries into $libs"
    local work=$cache/work-libs
    rm -rf "$work" "$libs"
    mkdir -p "$work" "$libs"/{include,lib}
    local s

    # zlib: Debian's source has no win32/ folder; only the static target.
    fetch_source zlib "$work"
    s=$fetched
    cmake_configure "$s" "$work/b-zlib"
    cmake_make "$work/b-zlib" --target zlibstatic
    cp "$s/zlib.h" "$work/b-zlib/zconf.h" "$libs/include/"
    cp "$work/b-zlib/libzlibstatic.a" "$libs/lib/libz.a"

    # bzip2 (static; BZ_EXPORT declares its functions instead of DLL pointers)
    fetch_source bzip2 "$work"
    s=$fetched
    make -C "$s" -j "$jobs" libbz2.a CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
        RANLIB=x86_64-w64-mingw32-ranlib CFLAGS="-O2 -DBZ_EXPORT" >"$work/bzip2.log" 2>&1 ||
        { tail -20 "$work/bzip2.log" >&2; exit 1; }
    cp "$s/bzlib.h" "$libs/include/"
    cp "$s/libbz2.a" "$libs/lib/"

    # expat: weld-spot plans in .xlsx and the tests' workbooks are read with
    # it. With DTDs, as Debian builds it: its later security patches
    # (2.5.0-1+deb12u6) call a DTD-only function from code built without them.
    # Those patches also test XML_DTD == 1, which Debian's autotools build
    # defines and this CMake build defines empty: tested for being defined here.
    fetch_source expat "$work"
    s=$fetched
    [ -f "$s/CMakeLists.txt" ] || s=$s/expat
    perl -pi -e 's/^#(\s*)if XML_DTD == 1\s*$/#$1ifdef XML_DTD\n/' "$s/lib/xmlparse.c"
    if grep -q 'XML_DTD == 1' "$s/lib/xmlparse.c"; then
        log "expat: the XML_DTD patch no longer applies"
        exit 1
    fi
    cmake_lib "$s" "$work/b-expat" -DEXPAT_DTD=ON -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF

    fetch_source pugixml "$work"
    s=$fetched
    cmake_lib "$s" "$work/b-pugixml" -DPUGIXML_BUILD_TESTS=OFF

    # libxlsxwriter undefines _WIN32 under MinGW and then opens files with
    # fopen on UTF-8 names, so every non-ASCII path fails; keep its Windows
    # code (UTF-8 -> _wfopen, minizip's iowin32).
    fetch_source libxlsxwriter "$work"
    s=$fetched
    perl -0pi -e 's/#ifdef __MINGW32__\n#undef _WIN32\n#endif\n//' "$s/src/packager.c" "$s/src/utility.c"
    perl -0pi -e 's/if\(MSVC\)(\n\s*list\(APPEND LXW_SOURCES third_party\/minizip\/iowin32\.c\))/if(WIN32)$1/' "$s/CMakeLists.txt"
    if grep -q '#undef _WIN32' "$s/src/packager.c" "$s/src/utility.c" ||
        ! grep -B1 'minizip/iowin32.c' "$s/CMakeLists.txt" | grep -q 'if(WIN32)'; then
        log "libxlsxwriter: the Windows path patch no longer applies"
        exit 1
    fi
    cmake_lib "$s" "$work/b-xlsxwriter" -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF

    fetch_source libzip "$work"
    s=$fetched
    cmake_lib "$s" "$work/b-libzip" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF

    # libarchive: uncompressed TAR is all the program reads; gzip and bzip2
    # are there for the tests, which write compressed TARs it must refuse.
    # Whether our zlib was built with ZLIB_WINAPI is answered here (it was
    # not): the check would run a program, and cmake crashes trying to.
    fetch_source libarchive "$work"
    s=$fetched
    cmake_configure "$s" "$work/b-libarchive" -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF \
        -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DCMAKE_C_FLAGS=-DBZ_EXPORT \
        -DZLIB_WINAPI=0 -DZLIB_WINAPI_WITH_LIB="$libs/lib/libz.a" \
        -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
        -DENABLE_LIBGCC=OFF -DPOSIX_REGEX_LIB=NONE -DENABLE_CNG=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
        -DENABLE_CAT=OFF -DENABLE_XATTR=OFF -DENABLE_ACL=OFF -DENABLE_ICONV=OFF -DENABLE_TEST=OFF \
        -DENABLE_WERROR=OFF
    # Only the static library, under the name FindLibArchive looks for.
    cmake_make "$work/b-libarchive" --target archive_static
    cp "$s/libarchive/archive.h" "$s/libarchive/archive_entry.h" "$libs/include/"
    cp "$work/b-libarchive/libarchive/libarchive_static.a" "$libs/lib/libarchive.a"

    fetch_source googletest "$work"
    s=$fetched
    cmake_lib "$s" "$work/b-googletest" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON

    rm -rf "$work"
    touch "$libs/.complete"
}

# libcsv (CSV weld-spot plans): one C file; its autotools build would only
# wrap the same two commands.
build_csv() {
    log "building libcsv into $csv"
    local work=$cache/work-csv s
    rm -rf "$work" "$csv"
    mkdir -p "$work" "$csv"/{include,lib}
    fetch_source libcsv "$work"
    s=$fetched
    (cd "$s" && x86_64-w64-mingw32-gcc-posix -O2 -c libcsv.c -o libcsv.o &&
        x86_64-w64-mingw32-ar rcs libcsv.a libcsv.o) >"$work/libcsv.log" 2>&1 ||
        { tail -20 "$work/libcsv.log" >&2; exit 1; }
    cp "$s/csv.h" "$csv/include/"
    cp "$s/libcsv.a" "$csv/lib/"
    rm -rf "$work"
    touch "$csv/.complete"
}

build_qt() {
    log "building Qt ${version[qt6-base]} for Windows into $qt (long: see the README for the time it takes)"
    local work=$cache/work-qt s
    rm -rf "$work" "$qt"
    mkdir -p "$work"
    fetch_source qt6-base "$work"
    s=$fetched
    # The dfsg tarball drops src/3rdparty/wintab (tablet events). Plain
    # -DFEATURE_opengl=OFF leaves dynamic OpenGL on and the windows plugin then
    # fails to compile; INPUT_opengl=no turns it off. Direct2D stays on: without
    # it the DirectWrite font database is left out and qwindows.dll fails to link.
    cmake -S "$s" -B "$work/b" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
        -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
        -DFEATURE_tabletevent=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
        -DFEATURE_jpeg=OFF >"$work/configure.log" 2>&1 || { tail -60 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/b" -j "$jobs" >"$work/build.log" 2>&1 || { grep -m20 -B2 -A8 'error' "$work/build.log" >&2; exit 1; }
    cmake --install "$work/b" >/dev/null
    rm -rf "$work"
    touch "$qt/.complete"
}

# One build of each cached folder at a time: worktrees and CI on one machine
# share the cache, and a second build would remove the first one's work.
# The lock is held on a descriptor of this shell, not in a subshell: a
# subshell in an `||` list would run the build with `set -e` switched off.
build_once() { # folder, function that builds it
    [ -f "$1/.complete" ] && return 0
    mkdir -p "$cache"
    exec 8>"$1.lock"
    flock 8
    [ -f "$1/.complete" ] || "$2"
    exec 8>&-
}

build_once "$libs" build_libs
build_once "$csv" build_csv
case "$app" in
yes) build_once "$qt" build_qt ;;
cached) if [ ! -f "$qt/.complete" ]; then
    log "no Windows Qt in $qt: building without the desktop program (scripts/build-windows.sh builds it)"
    app=no
fi ;;
esac
[ "$deps_only" = no ] || exit 0

# --- the project ----------------------------------------------------------------
roots="$libs;$csv"
opts=(-DRUVEX_BUILD_APP=OFF)
if [ "$app" != no ]; then
    roots="$libs;$csv;$qt"
    opts=(-DRUVEX_BUILD_APP=ON -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
fi
# Other libraries or another Qt: what CMake found before is gone.
if [ "$(cat build-windows/.roots 2>/dev/null)" != "$roots" ]; then
    rm -rf build-windows
fi
mkdir -p build-windows/include
echo "$roots" >build-windows/.roots
# dtl is headers only: Debian's, in a folder of their own (not all of /usr/include)
cp -ru /usr/include/dtl build-windows/include/
cmake -S . -B build-windows "${cross[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_FIND_ROOT_PATH="$roots" -DRUVEX_BUILD_BENCH=OFF "${opts[@]}" \
    -DDTL_INCLUDE_DIR="$root/build-windows/include" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null

# What the programs load beside them: the compiler's runtime and, for the
# desktop program and its tests, Qt with the plugins the window needs.
mkdir -p build-windows/bin
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
    cp -u "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" build-windows/bin/
done
cp -u /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll build-windows/bin/
if [ "$app" != no ]; then
    cp -u "$qt"/bin/Qt6{Core,Gui,Widgets,Test}.dll build-windows/bin/
    for plugin in platforms/qwindows platforms/qoffscreen imageformats/qico imageformats/qgif \
        styles/qwindowsvistastyle; do
        mkdir -p "build-windows/bin/$(dirname $plugin)"
        cp -u "$qt/plugins/$plugin.dll" "build-windows/bin/$plugin.dll"
    done
    # Qt's own dialog texts in the window's languages (the same files on every system)
    mkdir -p build-windows/bin/translations
    cp -u /usr/share/qt6/translations/qtbase_{pl,de,en}.qm build-windows/bin/translations/
fi
cmake --build build-windows -j "$jobs"
