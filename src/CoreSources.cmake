# The reader's one source list, shared by every build that compiles it: the
# native builds (CMakeLists.txt) and the page's WebAssembly (web/page). Paths
# are relative to this folder.
set(VANTREL_CORE_SOURCES
    Vantrel.cpp
    IOFunctions.cpp
    BigFunctions.cpp
    ScreenText.cpp
    TextBlock.cpp
    JsonReport.cpp
    Platform.cpp)
list(TRANSFORM VANTREL_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
