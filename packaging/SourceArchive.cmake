# Writes the source archive of the commit checked out:
#   cmake -DGIT=git -DGZIP=gzip -DPREFIX=vantrel-VERSION/ -DOUTPUT=FILE -P SourceArchive.cmake
# run from the top of the checkout. git archive dates every entry at the
# commit and writes them in a fixed order; gzip -n leaves out the name and the
# time. Outside a git checkout there is nothing to archive, and it says so.
if(NOT GIT)
    message(STATUS "No git: no source archive made")
    return()
endif()
execute_process(COMMAND ${GIT} rev-parse --show-toplevel OUTPUT_VARIABLE top
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR top STREQUAL "")
    message(STATUS "Not a git checkout: no source archive made")
    return()
endif()
file(REAL_PATH "${top}" top)
file(REAL_PATH "${CMAKE_CURRENT_SOURCE_DIR}" here)
if(NOT top STREQUAL here)
    message(STATUS "Not the top of a git checkout: no source archive made")
    return()
endif()

execute_process(COMMAND ${GIT} status --porcelain --untracked-files=no OUTPUT_VARIABLE changes)
if(NOT changes STREQUAL "")
    message(WARNING "The source archive holds the last commit, without the changes not yet committed")
endif()
execute_process(COMMAND ${GIT} archive --format=tar --prefix=${PREFIX} HEAD
                COMMAND ${GZIP} -9n
                OUTPUT_FILE ${OUTPUT}.part COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUTPUT}.part ${OUTPUT})
