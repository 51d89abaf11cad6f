# Finds the third-party libraries. On Debian they come from the packages that
# scripts/install-deps.sh installs; for Windows from the static libraries
# scripts/build-windows.sh builds (MinGW cross build) or the vcpkg manifest.
find_package(PkgConfig REQUIRED)
find_package(pugixml REQUIRED)
find_package(LibArchive REQUIRED)
# Debian's libzip CMake config insists on the zip tools being installed, so
# pkg-config is used there; on Windows the config works, but libzip 1.7's
# names ZLIB::ZLIB without finding it.
if(WIN32)
    find_package(ZLIB REQUIRED)
    find_package(libzip CONFIG REQUIRED)
else()
    pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
    add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
endif()
# expat reads the sheets of .xlsx weld-spot plans (and, in the tests, workbooks).
find_package(EXPAT REQUIRED)
# libcsv (CSV weld-spot plans) has no CMake config nor pkg-config file.
find_path(CSV_INCLUDE_DIR csv.h REQUIRED)
find_library(CSV_LIBRARY NAMES csv REQUIRED)
add_library(csv::csv UNKNOWN IMPORTED)
set_target_properties(csv::csv PROPERTIES IMPORTED_LOCATION ${CSV_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${CSV_INCLUDE_DIR})
# dtl (line diffs) is headers only.
find_path(DTL_INCLUDE_DIR dtl/dtl.hpp REQUIRED)
add_library(dtl::dtl INTERFACE IMPORTED)
target_include_directories(dtl::dtl INTERFACE ${DTL_INCLUDE_DIR})
if(MINGW)
    # The static libraries of the cross build: no pkg-config there.
    find_path(XLSXWRITER_INCLUDE_DIR xlsxwriter.h REQUIRED)
    find_library(XLSXWRITER_LIBRARY xlsxwriter REQUIRED)
    add_library(xlsxwriter::xlsxwriter STATIC IMPORTED)
    set_target_properties(xlsxwriter::xlsxwriter PROPERTIES IMPORTED_LOCATION ${XLSXWRITER_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${XLSXWRITER_INCLUDE_DIR} INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
    # Static libarchive and libzip: their headers otherwise declare every
    # function as imported from a DLL.
    set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC)
    find_package(BZip2 REQUIRED)
    set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB BZip2::BZip2)
    set_property(TARGET libzip::zip APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC)
    set_property(TARGET EXPAT::EXPAT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
    # Tests are listed when they run, under the emulator, not after the build.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
else()
    pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
    add_library(xlsxwriter::xlsxwriter ALIAS PkgConfig::XLSXWRITER)
endif()

if(RUVEX_BUILD_APP)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
endif()
if(RUVEX_BUILD_TESTS)
    find_package(GTest REQUIRED)
    if(RUVEX_BUILD_APP)
        find_package(Qt6 REQUIRED COMPONENTS Test)
    endif()
endif()
if(RUVEX_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
