# Read by cpack before it makes each package.
#
# SOURCE_DATE_EPOCH dates every file in the packages and their headers. When
# it is not set, it is the time of the commit the packages are made from: in a
# git checkout, the last commit's; in a source archive, the one git archive
# wrote into packaging/source-date-epoch.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    file(READ "${CPACK_VANTREL_SOURCE_DIR}/packaging/source-date-epoch" vantrel_epoch)
    string(STRIP "${vantrel_epoch}" vantrel_epoch)
    if(NOT vantrel_epoch MATCHES "^[0-9]+$")
        find_package(Git QUIET)
        if(GIT_FOUND)
            execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                            WORKING_DIRECTORY "${CPACK_VANTREL_SOURCE_DIR}" OUTPUT_VARIABLE vantrel_epoch
                            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
    endif()
    if(NOT vantrel_epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "Neither a git checkout nor a source archive: set SOURCE_DATE_EPOCH "
                            "to the time the packages' files should carry (seconds since 1970)")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${vantrel_epoch}")
endif()
