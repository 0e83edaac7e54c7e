# Run by cpack once it has installed the files to package: adds what only the
# Debian package carries, its changelog and its lintian overrides.
# (file(COPY), since file(INSTALL) would put them under DESTDIR once more.)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(COPY "${CPACK_VANTREL_DEBIAN_DIR}/changelog.gz" DESTINATION "${root}/share/doc/vantrel"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_VANTREL_DEBIAN_DIR}/lintian/vantrel" DESTINATION "${root}/share/lintian/overrides"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                           WORLD_EXECUTE)
