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
