# libvantrel as installed. On POSIX systems: the headers, the shared and the
# static library, a CMake package for find_package(vantrel 1 CONFIG REQUIRED)
# with the target vantrel::vantrel (the shared library; vantrel::vantrel_static
# is the static one), vantrel.pc for pkg-config, and the library's
# documentation. On Windows: dev/ with vantrel.dll (in bin/), the headers and
# the import library.
include(CMakePackageConfigHelpers)

set(vantrel_headers include/vantrel/vantrel.h include/vantrel/vantrel.hpp)

if(WIN32)
    # All in dev/, out of the way of the programs' folder, where the DLL
    # would read as one more "vantrel" with Explorer hiding extensions.
    install(TARGETS vantrel_shared RUNTIME DESTINATION dev/bin COMPONENT library
            ARCHIVE DESTINATION dev/lib COMPONENT development)
    install(FILES ${vantrel_headers} DESTINATION dev/include/vantrel COMPONENT development)
    return()
endif()

set(vantrel_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/vantrel)
# A shared library is not a program: nobody runs it.
install(TARGETS vantrel_shared EXPORT vantrel-targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS vantrel_static EXPORT vantrel-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${vantrel_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantrel COMPONENT development)
install(EXPORT vantrel-targets NAMESPACE vantrel:: DESTINATION ${vantrel_cmakedir}
        COMPONENT development)
configure_package_config_file(cmake/vantrel-config.cmake.in vantrel-config.cmake
                              INSTALL_DESTINATION ${vantrel_cmakedir})
# A program built against 1.x builds against any later 1.y.
write_basic_package_version_file(vantrel-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vantrel-config.cmake ${PROJECT_BINARY_DIR}/vantrel-config-version.cmake
        DESTINATION ${vantrel_cmakedir} COMPONENT development)

# The .pc file finds the prefix from where it stands, so that the tree may be
# installed anywhere (cmake --install --prefix).
file(RELATIVE_PATH vantrel_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" vantrel_pc_to_prefix "${vantrel_pc_to_prefix}")
configure_file(cmake/vantrel.pc.in vantrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
# Each package's documents: the copyright, and the library's guide.
set(vantrel_library_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvantrel${PROJECT_VERSION_MAJOR})
set(vantrel_development_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvantrel-dev)
install(FILES packaging/copyright DESTINATION ${vantrel_library_docdir} COMPONENT library)
install(FILES packaging/copyright docs/library.md DESTINATION ${vantrel_development_docdir}
        COMPONENT development)
