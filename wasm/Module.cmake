# The library compiled to WebAssembly as one module, vantrel-module.js, that
# the npm package ships and the page inlines: the library's own source list,
# the entry for JavaScript (JsEntry.cpp, with its JavaScript side JsEntry.js)
# and the page's own entry (web/page/WebEntry.cpp). Included by the
# Emscripten build (web/page), with VANTREL_SOURCE_DIR set; it defines
# VANTREL_MODULE, the module's path.
# The library, from the native builds' own source list, with the flags of
# everything that ships.
include(${VANTREL_SOURCE_DIR}/cmake/VantrelFlags.cmake)
include(${VANTREL_SOURCE_DIR}/src/CoreSources.cmake)
add_library(vantrel-library STATIC ${VANTREL_CORE_SOURCES})
target_include_directories(vantrel-library PUBLIC ${VANTREL_SOURCE_DIR}/include
                                           PRIVATE ${VANTREL_SOURCE_DIR}/src)
target_compile_definitions(vantrel-library PRIVATE VANTREL_BUILDING_LIBRARY)
vantrel_shipped(vantrel-library CODE)
add_executable(vantrel-core ${CMAKE_CURRENT_LIST_DIR}/JsEntry.cpp ${VANTREL_SOURCE_DIR}/web/page/WebEntry.cpp)
target_link_libraries(vantrel-core PRIVATE vantrel-library)
set_target_properties(vantrel-core PROPERTIES SUFFIX .js)
vantrel_shipped(vantrel-core PROGRAM)
# What JavaScript calls: the C API, whose declarations the header holds, the
# entry for JavaScript, and the page's own entry.
include(${VANTREL_SOURCE_DIR}/cmake/VantrelApi.cmake)
vantrel_api_functions(exports)
list(TRANSFORM exports PREPEND _)
include(${VANTREL_SOURCE_DIR}/web/page/PageExports.cmake)
list(APPEND exports _vantrelJsOpen _vantrelJsWriter _vantrelJsLayout ${VANTREL_PAGE_EXPORTS} _malloc
                    _free)
list(JOIN exports "," exports)
# One module for every JavaScript host: an ES module that is handed its
# WebAssembly as bytes, so that loading it asks the network and the file
# system for nothing (not even a data: address), that names no file beside
# it (import.meta.url, which a bundler would look for and a data: address
# cannot resolve against), and that takes no host's ways of its own. Node
# is none of the hosts Emscripten is told of here: its code for Node would
# want require and __dirname, which an ES module lacks, would take the
# process's uncaught exceptions for itself, and would end the process when
# the module stops. Memory starts small and grows as a large
# table needs it, up to the 4 GiB a 32-bit address reaches; an allocation
# that cannot be had fails as it does natively, and the library says that
# memory ran out. Exceptions are WebAssembly's own, which cost nothing on the
# reader's path.
target_link_options(vantrel-core PRIVATE
    -sMODULARIZE=1
    -sEXPORT_ES6=1
    -sUSE_ES6_IMPORT_META=0
    -sEXPORT_NAME=createVantrel
    -sENVIRONMENT=web,worker
    -sINITIAL_MEMORY=16MB
    -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=4GB
    -sABORTING_MALLOC=0
    -sEXPORTED_FUNCTIONS=${exports}
    -sFILESYSTEM=0
    -sMINIFY_HTML=0)

# The module as one file, which the npm package ships and the page inlines.
set(VANTREL_MODULE ${CMAKE_CURRENT_BINARY_DIR}/vantrel-module.js)
set(module ${VANTREL_MODULE})
add_custom_command(
    OUTPUT ${module}
    COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/MakeModule.mjs
            --core $<TARGET_FILE:vantrel-core>
            --wasm $<TARGET_FILE_DIR:vantrel-core>/vantrel-core.wasm
            --entry ${CMAKE_CURRENT_LIST_DIR}/JsEntry.js --out ${module}
    DEPENDS vantrel-core ${CMAKE_CURRENT_LIST_DIR}/MakeModule.mjs
            ${CMAKE_CURRENT_LIST_DIR}/JsEntry.js
    COMMENT "Putting the module together: vantrel-module.js"
    VERBATIM)

