# The library's one source list, shared by every build that compiles it: the
# native builds (CMakeLists.txt) and the WebAssembly module (wasm/). Paths
# are relative to this folder.
set(VANTREL_CORE_SOURCES
    Library.cpp
    IOFunctions.cpp
    BigFunctions.cpp
    ScreenText.cpp
    TextBlock.cpp
    JsonReport.cpp
    CsvReport.cpp
    FileSource.cpp)
list(TRANSFORM VANTREL_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
