# The binary tarball of the programs (linked statically), the shared and
# static library with their headers, the manual pages, the copyright, the
# README, the browser page and the sample archive, and the source archive
# vantrel-VERSION.tar.gz:
#   cmake --workflow --preset package
# and, cross-built for Windows, a zip of the programs (vantrel.exe and
# vantrel-list.exe), the DLL, the browser page as vantrel-page.html, the
# sample, a README.txt and a COPYRIGHT.txt of its own, and the licence as
# LICENSE.txt (see PackageTree.cmake):
#   cmake --workflow --preset windows
# Every one is reproducible: see Reproducible.cmake. The Debian packages come
# from debian/ alone (dpkg-buildpackage). packaging/Dist.cmake gathers them,
# these, and the npm package that the package preset packs (npm/), into
# build/dist/ with their SHA256SUMS.

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "the Vantrel authors")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR TGZ)
endif()

# The tarball unpacks to vantrel-VERSION-Linux/ with bin/, lib/, include/,
# share/man/ and share/doc/ inside: every part that is installed
# (CMakeLists.txt and cmake/Library.cmake) but the Python binding, whose
# place is a Debian one (/usr/lib/python3/dist-packages); pip installs it
# elsewhere.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_ALL programs library development)

if(NOT WIN32)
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
