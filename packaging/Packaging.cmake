# A Debian package and a tarball of the program, its manual page, its
# copyright, changelog and lintian overrides, the README and the sample
# archive, and the source archive vantrel-VERSION.tar.gz:
#   cmake --workflow --preset package
# and, cross-built for Windows, a zip of vantrel.exe, the README, the licence
# and the sample:
#   cmake --workflow --preset windows
# Every one is reproducible: see Reproducible.cmake. packaging/Dist.cmake gathers
# the four into build/dist/ with their SHA256SUMS.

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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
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

# The Debian package installs under /usr; the tarball unpacks to
# vantrel-VERSION-Linux/ with bin/, share/man/ and share/doc/ inside.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
    # Nothing for the static build; the C and C++ runtimes for a shared one.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

if(NOT WIN32)
    # What only the Debian package carries (added by Debian.cmake): its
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
    set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/Debian.cmake")
    # The day the manual page carries, which the packages' epoch must match.
    set(CPACK_VANTREL_MANUAL_DATE "${VANTREL_SOURCE_DATE}")
endif()

# Every package is made the same, byte for byte, wherever and whenever it is
# built from the same commit.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/CPackProject.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/Reproducible.cmake")
set(CPACK_VANTREL_SOURCE_DIR "${PROJECT_SOURCE_DIR}")

include(CPack)

# The source archive, beside the packages: the tracked files of the commit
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
