# Run by cpack once it has installed the files to package, before it packs
# them: what the Windows zip alone carries: its README.txt, the licence as
# LICENSE.txt and its COPYRIGHT.txt, with the CR LF line ends and the names
# that Windows opens in a text editor. The tarball keeps the files as
# installed.
if(CPACK_GENERATOR STREQUAL "ZIP")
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
