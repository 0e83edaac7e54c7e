# cmake -DSOURCE_DIR=... -DLIBRARY=... -DPROGRAM=... -DPYTHON=... -DWHEEL=...
#   -P PythonWheel.cmake
# Builds the wheel WHEEL from a copy of SOURCE_DIR/python with LIBRARY
# (libvantrel.so.1) and PROGRAM (vantrel-list) inside the package folder.
# Every file gets one mode whatever the umask, and the wheel is dated at the
# source date epoch, so that the same sources make the same wheel.
include(${SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
vantrel_source_date_epoch(${SOURCE_DIR} epoch)
if(epoch STREQUAL "")
    message(FATAL_ERROR "The wheel needs a source date epoch: set SOURCE_DATE_EPOCH")
endif()

get_filename_component(out ${WHEEL} DIRECTORY)
set(staging ${out}/staging)
file(REMOVE_RECURSE ${staging} ${out}/dist)
file(MAKE_DIRECTORY ${staging}/vantrel)
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(runnable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB modules ${SOURCE_DIR}/python/vantrel/*.py)
file(COPY ${SOURCE_DIR}/python/pyproject.toml ${SOURCE_DIR}/python/setup.py ${SOURCE_DIR}/python/README.md
     DESTINATION ${staging} FILE_PERMISSIONS ${readable})
file(COPY ${modules} ${SOURCE_DIR}/python/vantrel/py.typed DESTINATION ${staging}/vantrel
     FILE_PERMISSIONS ${readable})
file(COPY ${LIBRARY} ${PROGRAM} DESTINATION ${staging}/vantrel FILE_PERMISSIONS ${runnable} FOLLOW_SYMLINK_CHAIN)

# The build writes files of its own (the metadata, its copies of the
# modules) with the umask's modes: it runs under one umask, the usual 022.
execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} PYTHONDONTWRITEBYTECODE=1
                        sh -c "umask 022 && exec \"$@\"" sh
                        ${PYTHON} -m build --wheel --no-isolation --outdir ${out}/dist ${staging}
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
    message(FATAL_ERROR "${PYTHON} -m build (python3-build and python3-wheel) could not build the wheel:\n${said}")
endif()
get_filename_component(name ${WHEEL} NAME)
if(NOT EXISTS ${out}/dist/${name})
    file(GLOB made RELATIVE ${out}/dist ${out}/dist/*)
    message(FATAL_ERROR "Expected ${name}; the build made: ${made}")
endif()
file(RENAME ${out}/dist/${name} ${WHEEL})
file(REMOVE_RECURSE ${staging} ${out}/dist)
