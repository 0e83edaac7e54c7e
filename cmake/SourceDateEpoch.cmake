# The source date epoch: the time, in seconds since 1970, that the manual page
# and every file in the packages carry. SOURCE_DATE_EPOCH when it is set;
# otherwise the time of the commit built: in a source archive, the one git
# archive wrote into packaging/source-date-epoch; in a git checkout, the last
# commit's. Read at configure time for the manual page's date, and by cpack
# (CPackProject.cmake) for the packages.

# The epoch for the sources in source_dir, or "" when none is at hand.
function(vantrel_source_date_epoch source_dir out)
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(epoch STREQUAL "")
        file(READ "${source_dir}/packaging/source-date-epoch" epoch)
        string(STRIP "${epoch}" epoch)
        if(NOT epoch MATCHES "^[0-9]+$")
            set(epoch "")
            find_package(Git QUIET)
            if(GIT_FOUND)
                execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY "${source_dir}"
                                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            endif()
        endif()
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        set(epoch "")
    endif()
    set(${out} "${epoch}" PARENT_SCOPE)
endfunction()

# The day of epoch, YYYY-MM-DD in UTC.
function(vantrel_epoch_day epoch out)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP day "%Y-%m-%d" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${out} "${day}" PARENT_SCOPE)
endfunction()

# At configure time: the day of this project's epoch, for the manual page. A
# commit moves HEAD, which git logs, so the next build configures again and
# dates the page afresh. With no epoch at all (neither a git checkout nor a
# source archive) the program still builds, dated today; cpack then asks for
# SOURCE_DATE_EPOCH.
function(vantrel_source_date out)
    vantrel_source_date_epoch("${PROJECT_SOURCE_DIR}" epoch)
    if(epoch STREQUAL "")
        string(TIMESTAMP day "%Y-%m-%d" UTC)
        message(STATUS "No source date epoch (no git, no source archive): the manual page is dated today")
    else()
        vantrel_epoch_day("${epoch}" day)
    endif()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --git-path logs/HEAD
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE log
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
        if(status EQUAL 0 AND NOT log STREQUAL "")
            file(REAL_PATH "${log}" log BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
            if(EXISTS "${log}")
                set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${log}")
            endif()
        endif()
    endif()
    set(${out} "${day}" PARENT_SCOPE)
endfunction()
