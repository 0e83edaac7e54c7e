# What the programs add of their own for their host: the console (and, on
# Windows, its window's end), the locale's rule for names, the command line
# and the opening of names. The Windows halves stand in files of their own.
set(VANTREL_HOST_SOURCES Console.cpp ConsoleWait.cpp Locale.cpp
                         CommandLine.cpp Files.cpp Output.cpp
                         ListOptions.cpp)
if(WIN32)
    list(APPEND VANTREL_HOST_SOURCES ConsoleWindows.cpp CommandLineWindows.cpp
                                     WideText.cpp)
endif()
list(TRANSFORM VANTREL_HOST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
