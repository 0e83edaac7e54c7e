# Run by cpack once it has installed the files to package, before it packs
# them: what one kind of package alone carries.
#   - Each Debian package: its changelog, and its documents over 4 KiB
#     compressed, as dh_compress would (a document in /usr/share/doc, other
#     than the copyright, goes compressed); vantrel, its lintian overrides.
#   - The Windows zip: its README.txt, the licence as LICENSE.txt and its
#     COPYRIGHT.txt, with the CR LF line ends and the names that Windows
#     opens in a text editor.
# The tarball keeps the files as installed. (file(COPY), since file(INSTALL)
# would put the files under DESTDIR once more.)
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(CPACK_GENERATOR STREQUAL "DEB")
    # A tree a package: one for each part installed (programs, library,
    # development).
    file(GLOB trees LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}")
    foreach(root IN LISTS trees)
        file(GLOB docdirs LIST_DIRECTORIES true "${root}/share/doc/*")
        foreach(docdir IN LISTS docdirs)
            file(GLOB documents LIST_DIRECTORIES false "${docdir}/*")
            foreach(document IN LISTS documents)
                file(SIZE "${document}" bytes)
                if(bytes GREATER 4096 AND NOT document MATCHES "/copyright$|\\.gz$")
                    execute_process(COMMAND ${CPACK_VANTREL_GZIP} -9nf "${document}" COMMAND_ERROR_IS_FATAL ANY)
                endif()
            endforeach()
            file(COPY "${CPACK_VANTREL_DEBIAN_DIR}/changelog.gz" DESTINATION "${docdir}"
                 FILE_PERMISSIONS ${file_mode})
        endforeach()
        if(IS_DIRECTORY "${root}/bin")
            file(COPY "${CPACK_VANTREL_DEBIAN_DIR}/lintian/vantrel" DESTINATION "${root}/share/lintian/overrides"
                 FILE_PERMISSIONS ${file_mode})
        endif()
    endforeach()

elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
    foreach(pair IN ITEMS "README.txt|README.txt" "LICENSE|LICENSE.txt" "COPYRIGHT.txt|COPYRIGHT.txt")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        file(READ "${root}/${from}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE "\n" "\r\n" text "${text}")
        file(REMOVE "${root}/${from}")
        file(WRITE "${root}/${to}" "${text}")
    endforeach()
endif()
