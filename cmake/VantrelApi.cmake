# vantrel_api_functions(OUT): the names of the C API's functions, as
# include/vantrel/vantrel.h declares them, for the lists of what the DLL and
# the WebAssembly module export.
function(vantrel_api_functions out)
    file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../include/vantrel/vantrel.h api)
    string(REGEX MATCHALL "VANTREL_API [^;]*[ *](vantrel_[a-z_]+)\\(" declared "${api}")
    list(TRANSFORM declared REPLACE ".*[ *](vantrel_[a-z_]+)\\($" "\\1")
    set(${out} ${declared} PARENT_SCOPE)
endfunction()
