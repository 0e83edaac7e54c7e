# The Windows files' resources: each .exe carries the project's icon
# (packaging/windows/vantrel.ico, which packaging/windows/icon.py draws), and
# each .exe and the DLL a version resource, the product, version, description
# and copyright that Explorer's Properties shows. windres compiles them from
# WindowsResources.rc.in, for each file a library of its own, since it takes
# none of the C++ compiler's flags.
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

# vantrel_windows_resources(TARGET FILE DESCRIPTION): the version resource of
# TARGET, built as FILE (vantrel.exe, vantrel.dll), and a program's icon.
function(vantrel_windows_resources target file description)
    get_filename_component(name ${file} NAME_WE)
    set(holder ${vantrel_copyright_holder})
    set(copyright "Copyright (c) ${vantrel_copyright_year} ${holder}; MIT licence")
    set(icon ${PROJECT_SOURCE_DIR}/packaging/windows/vantrel.ico)
    if(file MATCHES "\\.dll$")
        set(icon_line "// A library: no icon.")
        set(file_type VFT_DLL)
    else()
        set(icon_line "1 ICON \"${icon}\"")
        set(file_type VFT_APP)
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/WindowsResources.rc.in ${target}.rc @ONLY)
    add_library(${target}-resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS ${icon})
    target_link_libraries(${target} PRIVATE ${target}-resources)
endfunction()

vantrel_windows_resources(vantrel vantrel.exe "${PROJECT_DESCRIPTION}")
vantrel_windows_resources(vantrel-list vantrel-list.exe "List BIGB archives named on the command line, as text or JSON")
vantrel_windows_resources(vantrel_shared vantrel.dll "Library that reads BIGB archives, with a C API")
