# Builds the consumer projects against an installed libvantrel, as its users
# build theirs:
#   cmake [-DINSTALL_FROM=BUILD] [-DSANITIZE="FLAGS"] -DPREFIX=DIR -DOUT=DIR
#         -P Build.cmake
# With INSTALL_FROM, first installs that build tree afresh into PREFIX
# (cmake --install). SANITIZE holds the sanitizers the library was built
# with, which its programs then need too. Then builds, under OUT: c-cmake/list, the C program
# with find_package; c-pkg-config/list, the same with pkg-config; and
# cpp/list-cpp, the C++ program with find_package. PREFIX may also be an
# unpacked Debian package's /usr.
foreach(variable PREFIX OUT)
    if(NOT ${variable})
        message(FATAL_ERROR "Build.cmake needs -D${variable}=...")
    endif()
endforeach()
set(source ${CMAKE_CURRENT_LIST_DIR})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${status}): ${command}")
    endif()
endfunction()

if(INSTALL_FROM)
    file(REMOVE_RECURSE ${PREFIX})
    run(${CMAKE_COMMAND} --install ${INSTALL_FROM} --prefix ${PREFIX})
endif()
file(GLOB_RECURSE pc_files ${PREFIX}/vantrel.pc)
list(FILTER pc_files INCLUDE REGEX "/pkgconfig/vantrel\\.pc$")
list(LENGTH pc_files count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one vantrel.pc under ${PREFIX}, found: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)

# build(NAME SOURCE ARGS...): configures SOURCE in OUT/NAME and builds it.
function(build name project)
    file(REMOVE_RECURSE ${OUT}/${name})
    run(${CMAKE_COMMAND} -S ${source}/${project} -B ${OUT}/${name} -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_PREFIX_PATH=${PREFIX} "-DCMAKE_C_FLAGS=${SANITIZE}" "-DCMAKE_CXX_FLAGS=${SANITIZE}"
        "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE}" ${ARGN})
    run(${CMAKE_COMMAND} --build ${OUT}/${name})
endfunction()

build(c-cmake c)
build(cpp cpp)
# pkg-config alone finds the library: no CMake package on the path.
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
build(c-pkg-config c -DVANTREL_PKG_CONFIG=ON -DCMAKE_PREFIX_PATH=)
