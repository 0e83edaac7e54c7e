# A Debian package and a tarball of the program, its manual page, its
# copyright, the README and the sample archive:
#   cmake --workflow --preset package
# and, cross-built for Windows, a zip of vantrel.exe, the README, the licence
# and the sample:
#   cmake --workflow --preset windows
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "the Vantrel authors")
set(CPACK_PACKAGE_CONTACT "the Vantrel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantrel asks for the name of one archive file, checks that it is a BIGB archive, prints its header and lists every bank in its bank table. It only reads.")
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
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
    # Nothing for the static build; the C and C++ runtimes for a shared one.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
