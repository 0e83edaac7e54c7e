# A Debian package and a tarball of the programs, their manual pages, the
# copyright, the README, the browser page and the sample archive (the .deb
# also carries its changelog and lintian overrides), and the source archive
# vantrel-VERSION.tar.gz:
#   cmake --workflow --preset package
# and, cross-built for Windows, a zip of the programs (vantrel.exe and
# vantrel-list.exe), the browser page as vantrel-page.html, the sample, a
# README.txt of its own, and the licence and the copyright as LICENSE.txt and
# COPYRIGHT.txt (see PackageTree.cmake):
#   cmake --workflow --preset windows
# Every one is reproducible: see Reproducible.cmake. packaging/Dist.cmake gathers
# the four, and the npm package that the same build packs (npm/), into
# build/dist/ with their SHA256SUMS.

# The Debian package's Maintainer field. Whoever builds and hands out a
# package sets this to their own name and address. The default names no
# person: it says that the package is a local build and that nobody has set a
# maintainer, and its address is under .invalid, a domain reserved never to
# exist, so that mail to it cannot reach anyone by mistake.
set(VANTREL_MAINTAINER "Vantrel local build <maintainer-not-set@vantrel.invalid>"
    CACHE STRING "Maintainer of the Debian package: \"Name <address>\"")

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "the Vantrel authors")
set(CPACK_PACKAGE_CONTACT "${VANTREL_MAINTAINER}")
# Each Debian package's description begins with its own summary (below).
# cpack puts CPACK_PACKAGE_DESCRIPTION_SUMMARY before each, unless it is
# cpack's own default, which it then leaves out.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
# Debian wants the extended description's lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrel asks for the name of one archive file, checks that it is a BIGB
archive, prints its header and lists every bank in its bank table. It only
reads.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()

# The Debian packages install under /usr; the tarball unpacks to
# vantrel-VERSION-Linux/ with bin/, lib/, include/, share/man/ and share/doc/
# inside. What is installed falls in parts (CMakeLists.txt and
# cmake/Library.cmake): each is a Debian package of its own, and the tarball
# and the zip hold them all.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_ALL programs library development python)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
    # The C and C++ runtimes for whatever is linked with them: the shared
    # library, and a shared build's programs; nothing for static programs.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# vantrel: the programs, their manual pages, the page and the sample.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME vantrel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${PROJECT_DESCRIPTION}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # for the shared library alone
# libvantrel1: the shared library, with its shlibs file for the packages
# built against it.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libvantrel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "Library that reads BIGB archives
libvantrel reads the header and the bank table of BIGB archives from a file,
a descriptor, memory or the caller's own read function, and gives their
records, the console's report and JSON through a small C API.")
# libvantrel-dev: what a program built against the library needs.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvantrel-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libvantrel${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Library that reads BIGB archives (development files)
The headers of libvantrel's C API and of its C++ header over it, the static
library, the CMake package, the pkg-config file and the library's guide.")

# python3-vantrel: the Python binding, pure Python over libvantrel1 (the
# Debian packages only: CPackProject.cmake leaves it out of the tarball).
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vantrel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "libvantrel${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION}), python3 (>= 3.9)")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/python3-vantrel/postinst;${PROJECT_SOURCE_DIR}/packaging/python3-vantrel/prerm")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Python reader of BIGB archives, over libvantrel
The Python package vantrel reads the header and the bank table of BIGB
archives, from a path, from bytes or from any binary file object, a pipe
included, into named tuples, with the same records, messages and codes
as libvantrel's C API, which it calls through ctypes. python3 -m vantrel
lists archives as vantrel-list does.")

# The Debian package's Built-Using field: the source packages, with their
# versions, of the static libraries that a fully static program takes in: the
# C library (glibc, under the LGPL, whose source must stay at hand) and the
# C++ runtime and the compiler's support library (gcc-12, say). dpkg tells
# which package installed each file the compiler links; out is empty where
# dpkg is not at hand. (Debian's newer Static-Built-Using field says the same
# for any static library, but the lintian of Debian 12 does not know it yet
# and warns; Built-Using is the field Debian's policy names for a library
# whose licence asks for its source, and lintian knows it.)
function(vantrel_built_using out)
    set(${out} "" PARENT_SCOPE)
    find_program(DPKG_QUERY dpkg-query)
    if(NOT DPKG_QUERY)
        return()
    endif()
    set(sources "")
    foreach(library IN ITEMS libc.a libstdc++.a libgcc.a libgcc_eh.a)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library} OUTPUT_VARIABLE path
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            continue()
        endif()
        file(REAL_PATH "${path}" path)
        execute_process(COMMAND ${DPKG_QUERY} --search "${path}" OUTPUT_VARIABLE owner ERROR_QUIET
                        RESULT_VARIABLE status)
        if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^ ,]+): /")
            message(WARNING "No package installed ${path}: Built-Using does not name it")
            continue()
        endif()
        execute_process(COMMAND ${DPKG_QUERY} --show "--showformat=\${source:Package} (= \${source:Version})"
                                "${CMAKE_MATCH_1}"
                        OUTPUT_VARIABLE source COMMAND_ERROR_IS_FATAL ANY)
        list(APPEND sources "${source}")
    endforeach()
    list(REMOVE_DUPLICATES sources)
    list(SORT sources)
    list(JOIN sources ", " field)
    set(${out} "${field}" PARENT_SCOPE)
endfunction()

if(NOT WIN32)
    # What only the Debian package carries (added by PackageTree.cmake): its
    # changelog, written from CHANGELOG.md and compressed without a name or
    # time in its header, and its lintian overrides.
    set(CPACK_VANTREL_DEBIAN_DIR "${PROJECT_BINARY_DIR}/debian")
    execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md
                            -DOUTPUT=${CPACK_VANTREL_DEBIAN_DIR}/changelog -DPACKAGE=vantrel
                            -DMAINTAINER=${VANTREL_MAINTAINER} -P ${PROJECT_SOURCE_DIR}/packaging/DebianChangelog.cmake
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${GZIP} -9nf changelog WORKING_DIRECTORY ${CPACK_VANTREL_DEBIAN_DIR}
                    COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
    configure_file(packaging/lintian-overrides ${CPACK_VANTREL_DEBIAN_DIR}/lintian/vantrel COPYONLY)
    if(VANTREL_STATIC)
        vantrel_built_using(CPACK_VANTREL_BUILT_USING)
    endif()
    # The day the manual page carries, which the packages' epoch must match.
    set(CPACK_VANTREL_MANUAL_DATE "${VANTREL_SOURCE_DATE}")

    # --strip, and cpack, which installs with it, also take out the .comment
    # section, where the compilers name themselves, as dh_strip does. These
    # rules come last, so they see every program installed before them.
    install(CODE "set(vantrel_strip \"${CMAKE_STRIP}\")\nset(vantrel_bindir \"${CMAKE_INSTALL_BINDIR}\")")
    install(CODE [[
        if(CMAKE_INSTALL_DO_STRIP AND vantrel_strip)
            foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
                # The manifest names each file without the DESTDIR it went under.
                set(installed "$ENV{DESTDIR}${installed}")
                if(installed MATCHES "/${vantrel_bindir}/[^/]+$" AND EXISTS "${installed}"
                   AND NOT IS_SYMLINK "${installed}")
                    execute_process(COMMAND "${vantrel_strip}" --remove-section=.comment --remove-section=.note
                                            "${installed}" COMMAND_ERROR_IS_FATAL ANY)
                endif()
            endforeach()
        endif()
    ]])
endif()
set(CPACK_VANTREL_GZIP "${GZIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/PackageTree.cmake")

# Every package is made the same, byte for byte, wherever and whenever it is
# built from the same commit.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/CPackProject.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/Reproducible.cmake")
set(CPACK_VANTREL_SOURCE_DIR "${PROJECT_SOURCE_DIR}")

include(CPack)

# The source archive, beside the packages: the tracked files (but debian/,
# which .gitattributes leaves out) of the commit
# checked out (see SourceArchive.cmake). The package preset builds it.
if(NOT WIN32)
    find_package(Git QUIET)
    add_custom_target(
        source-archive
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CPACK_PACKAGE_DIRECTORY}
        COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DGZIP=${GZIP} -DPREFIX=vantrel-${PROJECT_VERSION}/
                -DOUTPUT=${CPACK_PACKAGE_DIRECTORY}/vantrel-${PROJECT_VERSION}.tar.gz
                -P ${PROJECT_SOURCE_DIR}/packaging/SourceArchive.cmake
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        VERBATIM)
endif()
