# The Python binding, python/: its version, which pip reads from the package
# itself, must be the project's.
file(READ ${PROJECT_SOURCE_DIR}/python/vantrel/__init__.py vantrel_python_init)
if(NOT vantrel_python_init MATCHES "\n__version__ = \"${PROJECT_VERSION}\"\n")
    message(FATAL_ERROR "python/vantrel/__init__.py: __version__ is not ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/vantrel/__init__.py)
