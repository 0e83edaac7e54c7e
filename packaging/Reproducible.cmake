# Run by cpack after it has made the packages: makes each one the same, byte
# for byte, on any file system, at any path and under any umask. cpack
# already dates every file at SOURCE_DATE_EPOCH (CPackProject.cmake sets it);
# what is left:
#   - the modes: cpack packs the files and the directories it makes with the
#     modes the builder's umask gave them. Every directory becomes 0755, and
#     every file 0755 when anyone may run it and 0644 otherwise;
#   - the .tar.gz and the .zip: cpack writes their entries in the order the
#     file system lists them. They are written again with the entries sorted,
#     owned by root, dated at SOURCE_DATE_EPOCH, and with no other time or
#     owner stored.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set")
endif()

function(run)
    execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
endfunction()

function(require tool)
    find_program(${tool}_PROGRAM ${tool})
    if(NOT ${tool}_PROGRAM)
        message(FATAL_ERROR "A reproducible package needs ${tool}")
    endif()
endfunction()

# The entries under `dir`, relative to it, sorted by their bytes.
function(sorted_entries dir out)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
    list(SORT entries)
    set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Every entry under dir gets its mode as above; find says which files anyone
# may run, and file(CHMOD) sets the whole mode, set-group-ID bits included.
function(normalize_modes dir)
    require(find)
    execute_process(COMMAND ${find_PROGRAM} "${dir}" -type f -perm /111 OUTPUT_VARIABLE programs
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" programs "${programs}")
    sorted_entries("${dir}" entries)
    foreach(entry IN LISTS entries)
        set(path "${dir}/${entry}")
        if(IS_SYMLINK "${path}")
            continue()
        elseif(IS_DIRECTORY "${path}" OR path IN_LIST programs)
            file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                             WORLD_READ WORLD_EXECUTE)
        else()
            file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        endif()
    endforeach()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    set(work "${package}.unpacked")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}")
    file(CHMOD "${work}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                     WORLD_EXECUTE)

    if(package MATCHES "\\.tar\\.gz$")
        require(tar)
        require(gzip)
        run(${tar_PROGRAM} -xpzf "${package}" -C "${work}")
        normalize_modes("${work}")
        file(GLOB top RELATIVE "${work}" "${work}/*")
        run(${tar_PROGRAM} -cf "${package}.tar" -C "${work}" --sort=name --format=gnu --owner=root:0
            --group=root:0 --mtime=@${epoch} --clamp-mtime ${top})
        run(${gzip_PROGRAM} -9nf "${package}.tar")
        file(RENAME "${package}.tar.gz" "${package}")

    elseif(package MATCHES "\\.zip$")
        require(unzip)
        require(zip)
        require(touch)
        run(${unzip_PROGRAM} -q "${package}" -d "${work}")
        normalize_modes("${work}")
        sorted_entries("${work}" entries)
        foreach(entry IN LISTS entries)
            run(${touch_PROGRAM} -h -d @${epoch} "${work}/${entry}")
        endforeach()
        list(JOIN entries "\n" listed)
        file(WRITE "${package}.list" "${listed}\n")
        file(REMOVE "${package}")
        # A zip stores local times: the time zone is fixed, and -X leaves
        # out the owners and the other times.
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${zip_PROGRAM} -q -X -9 -@ "${package}"
                        INPUT_FILE "${package}.list" WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE "${package}.list")
    endif()

    file(REMOVE_RECURSE "${work}")
endforeach()
