# cmake -DLIBRARY=libvantrel.so -P ExportedSymbols.cmake: fails unless the
# shared library's dynamic symbols that it defines are exactly the functions
# that include/vantrel/vantrel.h declares.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VantrelApi.cmake)
vantrel_api_functions(declared)
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(exported "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND exported ${name})
endforeach()
list(SORT exported)
list(SORT declared)
if(NOT exported STREQUAL declared)
    message(FATAL_ERROR "${LIBRARY} exports:\n  ${exported}\nvantrel.h declares:\n  ${declared}")
endif()
list(LENGTH exported count)
message(STATUS "${LIBRARY} exports the ${count} functions of the C API and nothing else")
