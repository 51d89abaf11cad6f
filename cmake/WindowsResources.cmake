# Windows executables carry the program's icon, version information and a
# manifest (DPI aware, long paths aware), compiled from one resource script.
function(ruvex_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    set(RUVEX_TARGET ${target})
    set(RUVEX_DESCRIPTION "${description}")
    set(RUVEX_ICON "${PROJECT_SOURCE_DIR}/data/vantrel_icon.ico")
    set(RUVEX_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/ruvex.manifest.in ${RUVEX_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/ruvex.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
        OBJECT_DEPENDS "${RUVEX_ICON};${RUVEX_MANIFEST}")
endfunction()
