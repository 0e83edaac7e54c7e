# Gathers the downloads of a release into one directory with their
# SHA256SUMS, once both package workflows have run:
#   cmake --workflow --preset package
#   cmake --workflow --preset windows
#   cmake -P packaging/Dist.cmake
# from the top of the source tree. build/dist/ then holds the Debian packages
# (vantrel, libvantrel1, libvantrel-dev and python3-vantrel), the binary
# tarball, the source archive, the Windows zip, the npm package, the Python
# wheel and SHA256SUMS, which
# `sha256sum -c SHA256SUMS` checks there. -DDIST=DIR writes elsewhere.
if(NOT DIST)
    set(DIST build/dist)
endif()
# Each download: the directory it is made in, a pattern its name matches, and
# what makes it.
set(package_dir build/package/packages)
set(wanted
    "${package_dir}|^vantrel_.*_amd64\\.deb$|the programs' Debian package: cmake --workflow --preset package"
    "${package_dir}|^libvantrel[0-9]+_.*_amd64\\.deb$|the library's Debian package: cmake --workflow --preset package"
    "${package_dir}|^libvantrel-dev_.*_amd64\\.deb$|the library's development package: cmake --workflow --preset package"
    "${package_dir}|^python3-vantrel_.*_all\\.deb$|the Python binding's Debian package: cmake --workflow --preset package"
    "${package_dir}|-Linux\\.tar\\.gz$|the binary tarball: cmake --workflow --preset package"
    "${package_dir}|^vantrel-[0-9.]+\\.tar\\.gz$|the source archive: cmake --workflow --preset package, in a git checkout"
    "build/windows/packages|-win64\\.zip$|the Windows zip: cmake --workflow --preset windows"
    "build/package/npm|^vantrel-[0-9.]+\\.tgz$|the npm package: cmake --workflow --preset package"
    "build/package/wheel|^vantrel-[0-9.]+-py3-none-linux_x86_64\\.whl$|the Python wheel: cmake --workflow --preset package")

set(found "")
foreach(item IN LISTS wanted)
    string(REPLACE "|" ";" item "${item}")
    list(GET item 0 dir)
    list(GET item 1 pattern)
    list(GET item 2 what)
    file(GLOB candidates RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${dir}/*)
    list(FILTER candidates INCLUDE REGEX "${pattern}")
    list(LENGTH candidates count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "Expected one file in ${dir}/ for ${what}; found ${count}: ${candidates}")
    endif()
    list(APPEND found ${dir}/${candidates})
endforeach()

file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
set(sums "")
set(names "")
foreach(file IN LISTS found)
    get_filename_component(name ${file} NAME)
    list(APPEND names ${name})
    file(COPY_FILE ${file} ${DIST}/${name})
endforeach()
list(SORT names)
foreach(name IN LISTS names)
    file(SHA256 ${DIST}/${name} sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${DIST}/SHA256SUMS "${sums}")
message(STATUS "${DIST}/: ${names} and SHA256SUMS")
