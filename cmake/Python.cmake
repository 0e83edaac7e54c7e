# The Python binding, python/: its version, which pip reads from the package
# itself, must be the project's.
file(READ ${PROJECT_SOURCE_DIR}/python/vantrel/__init__.py vantrel_python_init)
if(NOT vantrel_python_init MATCHES "\n__version__ = \"${PROJECT_VERSION}\"\n")
    message(FATAL_ERROR "python/vantrel/__init__.py: __version__ is not ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/vantrel/__init__.py)

# python3-vantrel, the Debian package of the binding (see debian/): the
# package where Debian's Python 3 finds it, with its guide. Only a packaging run installs it (component `python`): a
# plain cmake --install leaves it out, since a prefix's Python finds its
# packages elsewhere (pip install ./python puts it there).
if(NOT WIN32)
    set(VANTREL_PYTHON_PACKAGE_DIR lib/python3/dist-packages
        CACHE STRING "Where the python component installs the package vantrel, under the prefix")
    install(DIRECTORY python/vantrel DESTINATION ${VANTREL_PYTHON_PACKAGE_DIR} COMPONENT python
            EXCLUDE_FROM_ALL FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
    install(FILES docs/python.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-vantrel
            COMPONENT python EXCLUDE_FROM_ALL)
endif()

# The wheel, vantrel-VERSION-py3-none-linux_ARCH.whl (the target
# python-wheel, in build-dir/wheel/): the package with libvantrel.so.1 and
# vantrel-list inside its folder, so that pip installs a working binding into
# any Python 3.9 or later with nothing else. The library is linked again from
# the same objects with the C++ runtime inside it (static libstdc++ and
# libgcc), so that it needs the C library alone; the program is the fully
# static one of a VANTREL_STATIC build. Built offline by Debian's
# python3-build and python3-wheel (VANTREL_WHEEL_PYTHON), from a copy of
# python/, dated at the source date epoch.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND VANTREL_STATIC AND NOT EMSCRIPTEN
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    if(EXISTS /usr/bin/python3)
        set(vantrel_wheel_python /usr/bin/python3)
    else()
        find_package(Python3 REQUIRED COMPONENTS Interpreter)
        set(vantrel_wheel_python ${Python3_EXECUTABLE})
    endif()
    set(VANTREL_WHEEL_PYTHON ${vantrel_wheel_python}
        CACHE FILEPATH "The Python whose build and wheel modules build the wheel")

    add_library(vantrel_wheel_library SHARED EXCLUDE_FROM_ALL $<TARGET_OBJECTS:vantrel_code>)
    set_target_properties(vantrel_wheel_library PROPERTIES OUTPUT_NAME vantrel SOVERSION ${PROJECT_VERSION_MAJOR}
                          LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/wheel/library)
    target_link_options(vantrel_wheel_library PRIVATE -static-libstdc++ -static-libgcc
                        LINKER:--version-script=${PROJECT_SOURCE_DIR}/src/vantrel.map)
    set_property(TARGET vantrel_wheel_library APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/vantrel.map)
    vantrel_shipped(vantrel_wheel_library SHARED)

    set(VANTREL_WHEEL
        ${PROJECT_BINARY_DIR}/wheel/vantrel-${PROJECT_VERSION}-py3-none-linux_${CMAKE_SYSTEM_PROCESSOR}.whl)
    # The wheel is made again when the epoch moves (a commit configures the
    # build again, see SourceDateEpoch.cmake), since its files carry it.
    include(${PROJECT_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
    vantrel_source_date_epoch(${PROJECT_SOURCE_DIR} vantrel_wheel_epoch)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/wheel/epoch CONTENT "${vantrel_wheel_epoch}\n")
    file(GLOB vantrel_python_files ${PROJECT_SOURCE_DIR}/python/vantrel/*.py)
    add_custom_command(
        OUTPUT ${VANTREL_WHEEL}
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DLIBRARY=$<TARGET_SONAME_FILE:vantrel_wheel_library>
                -DPROGRAM=$<TARGET_FILE:vantrel-list> -DPYTHON=${VANTREL_WHEEL_PYTHON} -DWHEEL=${VANTREL_WHEEL}
                -P ${PROJECT_SOURCE_DIR}/cmake/PythonWheel.cmake
        DEPENDS vantrel_wheel_library vantrel-list ${vantrel_python_files} ${PROJECT_SOURCE_DIR}/cmake/PythonWheel.cmake
                ${PROJECT_BINARY_DIR}/wheel/epoch
                ${PROJECT_SOURCE_DIR}/python/pyproject.toml ${PROJECT_SOURCE_DIR}/python/setup.py
                ${PROJECT_SOURCE_DIR}/python/README.md
        VERBATIM)
    add_custom_target(python-wheel DEPENDS ${VANTREL_WHEEL})
endif()

# The wheel's check (label `python`): pip installs it, offline, into a plain
# virtual environment of the Python the build found and of Debian's, and
# import vantrel, its vantrel-list command and python3 -m vantrel work there
# with no variable set.
if(BUILD_TESTING AND TARGET python-wheel AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    # As the interpreter names itself, past any wrapper script.
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable, end='')"
                    OUTPUT_VARIABLE vantrel_found_python COMMAND_ERROR_IS_FATAL ANY)
    set(vantrel_wheel_pythons ${vantrel_found_python})
    if(EXISTS /usr/bin/python3 AND NOT vantrel_found_python STREQUAL "/usr/bin/python3")
        list(APPEND vantrel_wheel_pythons /usr/bin/python3)
    endif()
    add_test(NAME python-wheel-build COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target python-wheel)
    set_tests_properties(python-wheel-build PROPERTIES FIXTURES_SETUP python-wheel LABELS python TIMEOUT 300)
    add_test(NAME python-wheel
             COMMAND ${vantrel_found_python} ${PROJECT_SOURCE_DIR}/tests/python/check_wheel.py ${VANTREL_WHEEL}
                     $<TARGET_FILE:vantrel-list> ${vantrel_wheel_pythons})
    set_tests_properties(python-wheel PROPERTIES FIXTURES_REQUIRED python-wheel LABELS python TIMEOUT 300)
endif()
