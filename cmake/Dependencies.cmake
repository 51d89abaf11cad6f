# Finds the third-party libraries. On Debian they come from the packages that
# scripts/install-deps.sh installs; on Windows from the vcpkg manifest.
find_package(PkgConfig REQUIRED)
find_package(pugixml REQUIRED)
find_package(LibArchive REQUIRED)
# Debian's libzip CMake config insists on the zip tools being installed, so
# pkg-config is used there; vcpkg's config works as it is.
if(WIN32)
    find_package(libzip CONFIG REQUIRED)
else()
    pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
    add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
endif()
# dtl (line diffs) is headers only.
find_path(DTL_INCLUDE_DIR dtl/dtl.hpp REQUIRED)
add_library(dtl::dtl INTERFACE IMPORTED)
target_include_directories(dtl::dtl INTERFACE ${DTL_INCLUDE_DIR})
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
add_library(xlsxwriter::xlsxwriter ALIAS PkgConfig::XLSXWRITER)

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
