# The Windows programs' resources: each .exe carries the project's icon
# (packaging/windows/vantrel.ico, which packaging/windows/icon.py draws) and a
# version resource, the product, version, description and copyright that
# Explorer's Properties shows. windres compiles them from
# WindowsResources.rc.in, for each program a library of its own, since it
# takes none of the C++ compiler's flags.
if(NOT WIN32)
    return()
endif()
enable_language(RC)

# The copyright, its year and holder, as LICENSE states them.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE vantrel_copyright_line REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT vantrel_copyright_line MATCHES "^Copyright \\([cC]\\) ([0-9]+) (.+)$")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(vantrel_copyright_year ${CMAKE_MATCH_1})
set(vantrel_copyright_holder ${CMAKE_MATCH_2})

# vantrel_windows_resources(TARGET DESCRIPTION): TARGET.exe's icon and version.
function(vantrel_windows_resources target description)
    set(name ${target})
    set(icon ${PROJECT_SOURCE_DIR}/packaging/windows/vantrel.ico)
    set(holder ${vantrel_copyright_holder})
    set(copyright "Copyright (c) ${vantrel_copyright_year} ${holder}; MIT licence")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/WindowsResources.rc.in ${target}.rc @ONLY)
    add_library(${target}-resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${icon})
    target_link_libraries(${target} PRIVATE ${target}-resources)
endfunction()

vantrel_windows_resources(vantrel "${PROJECT_DESCRIPTION}")
vantrel_windows_resources(vantrel-list "List BIGB archives named on the command line, as text or JSON")
