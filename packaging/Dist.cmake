# Gathers the downloads of a release into one directory with their
# SHA256SUMS, once both package workflows and Debian's build have run:
#   cmake --workflow --preset package
#   cmake --workflow --preset windows
#   rm -rf build/debian && git clone -q . build/debian/vantrel &&
#       (cd build/debian/vantrel && dpkg-buildpackage -us -uc -b)
#   cmake -DDEBIAN=build/debian -P packaging/Dist.cmake
# from the top of the source tree. DEBIAN names the folder that
# dpkg-buildpackage left the .deb files in (the one above the tree it built).
# build/dist/ then holds every binary package that debian/ makes (their debug
# symbols, the -dbgsym packages, are not downloads), the binary tarball, the
# source archive, the Windows zip, the npm package, the Python wheel and
# SHA256SUMS, which
# `sha256sum -c SHA256SUMS` checks there. -DDIST=DIR writes elsewhere.
if(NOT DIST)
    set(DIST build/dist)
endif()
if(NOT DEBIAN)
    message(FATAL_ERROR "Name the folder of Debian's packages: -DDEBIAN=DIR (see the top of this file)")
endif()
# Each download: the directory it is made in, a pattern its name matches, and
# what makes it. The Debian packages are those debian/control names.
set(wanted "")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../debian/control packages REGEX "^Package: ")
foreach(package IN LISTS packages)
    string(REGEX REPLACE "^Package: *" "" package "${package}")
    string(REPLACE "+" "\\+" name "${package}")
    list(APPEND wanted "${DEBIAN}|^${name}_[^_]+_[a-z0-9]+\\.deb$|${package}: dpkg-buildpackage -us -uc -b")
endforeach()
set(package_dir build/package/packages)
list(APPEND wanted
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
    get_filename_component(dir "${dir}" ABSOLUTE)
    file(GLOB candidates RELATIVE ${dir} ${dir}/*)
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
