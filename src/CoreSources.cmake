# The library's one source list, shared by every build that compiles it: the
# native builds (CMakeLists.txt) and the WebAssembly module (web/page). Paths
# are relative to this folder.
set(VANTREL_CORE_SOURCES
    Library.cpp
    IOFunctions.cpp
    BigFunctions.cpp
    ScreenText.cpp
    TextBlock.cpp
    JsonReport.cpp
    FileSource.cpp)
list(TRANSFORM VANTREL_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# What the programs add of their own for their host: the console (and, on
# Windows, its window's end), the locale's rule for names, the command line
# and the opening of names. The
# Windows halves stand in files of their own.
set(VANTREL_HOST_SOURCES programs/Console.cpp programs/ConsoleWait.cpp programs/Locale.cpp
                         programs/CommandLine.cpp programs/Files.cpp programs/Output.cpp
                         programs/ListOptions.cpp)
if(WIN32)
    list(APPEND VANTREL_HOST_SOURCES programs/ConsoleWindows.cpp programs/CommandLineWindows.cpp
                                     programs/WideText.cpp)
endif()
list(TRANSFORM VANTREL_HOST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
