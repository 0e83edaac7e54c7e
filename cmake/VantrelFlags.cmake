# The flags that every binary the project ships is built with, in one place:
# the language standard and the warnings (vantrel_flags, which every target
# of the project takes, the tests too), and the hardening of VANTREL_HARDEN,
# which vantrel_shipped() gives the library, the programs and the page. The
# native build and the page's WebAssembly build both include this file.
#
# The hardening is what distributions build their programs with: stack
# protection, checked string and memory calls, stack clash and control-flow
# protection, position-independent code (a static PIE when VANTREL_STATIC is
# on) and full RELRO. On Windows, the stack protector and the checked calls
# (see below); in WebAssembly, none of these applies, and the page's code
# takes WebAssembly's own exceptions instead.
include_guard(GLOBAL)

if(NOT TARGET vantrel_flags)
    add_library(vantrel_flags INTERFACE)
    target_compile_features(vantrel_flags INTERFACE cxx_std_20)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(vantrel_flags INTERFACE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
    endif()
endif()
set(CMAKE_CXX_EXTENSIONS OFF)

set(vantrel_compile "")          # every source of a shipped binary
set(vantrel_compile_program "")  # and those of a program
set(vantrel_link_program "")
set(vantrel_link_shared "")

if(EMSCRIPTEN)
    # Exceptions that cost nothing on the reader's path, and bulk memory.
    set(vantrel_compile -fwasm-exceptions -mbulk-memory)
    set(vantrel_link_program -fwasm-exceptions -mbulk-memory)
elseif(VANTREL_HARDEN AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-fstack-clash-protection VANTREL_HAS_STACK_CLASH)
    check_cxx_compiler_flag(-fcf-protection VANTREL_HAS_CF_PROTECTION)
    # _FORTIFY_SOURCE is set afresh, whatever the compiler's default.
    set(vantrel_compile -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                        $<$<BOOL:${VANTREL_HAS_STACK_CLASH}>:-fstack-clash-protection>
                        $<$<BOOL:${VANTREL_HAS_CF_PROTECTION}>:-fcf-protection>)
    # The library's code is position-independent (POSITION_INDEPENDENT_CODE),
    # so that one build of it serves the shared library and the programs.
    set(vantrel_compile_program -fPIE)
    set(vantrel_link_program $<IF:$<BOOL:${VANTREL_STATIC}>,-static-pie,-pie> LINKER:-z,relro
                             LINKER:-z,now)
    set(vantrel_link_shared LINKER:-z,relro LINKER:-z,now)
elseif(VANTREL_STATIC)
    set(vantrel_link_program -static)
endif()

if(MINGW)
    # The linker would date each binary at the time it was linked. The DLL
    # takes the compiler's runtime in, as the programs do, so that it needs
    # no DLL beside it but Windows' own.
    list(APPEND vantrel_link_program LINKER:--no-insert-timestamp)
    list(APPEND vantrel_link_shared LINKER:--no-insert-timestamp -static-libgcc -static-libstdc++
                                    -static)
endif()

# VANTREL_HARDEN on Windows: the stack protector and _FORTIFY_SOURCE, as the
# Linux build has them. MinGW-w64 has both through GCC's libssp, whose static
# library is linked in as the rest of the runtime is: the compiler driver
# links libssp when -fstack-protector-strong is on the link line, and the
# checked string and memory calls that _FORTIFY_SOURCE selects (__memcpy_chk
# and the like) live there too. Address space layout randomisation (with
# high-entropy addresses) and data execution prevention are the MinGW-w64
# linker's defaults. The Linux build's other flags have no use here: Windows
# probes every new stack page already (___chkstk_ms), which is what
# -fstack-clash-protection adds on Linux, and it enforces no indirect-branch
# markers, which are what -fcf-protection writes.
if(MINGW AND VANTREL_HARDEN)
    include(CheckCXXSourceCompiles)
    set(vantrel_windows_hardening -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -static ${vantrel_windows_hardening}")
    check_cxx_source_compiles([[
        #include <cstdio>
        #include <cstring>
        int main(int argc, char** argv) {
            char copy[64];
            std::strncpy(copy, argv[0], sizeof copy - 1);
            copy[sizeof copy - 1] = 0;
            std::memcpy(copy, argv[0], static_cast<unsigned>(argc) % sizeof copy);
            return std::puts(copy) < 0;
        }]] VANTREL_MINGW_HAS_SSP)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT VANTREL_MINGW_HAS_SSP)
        message(FATAL_ERROR "VANTREL_HARDEN: this MinGW-w64 cannot link the stack protector and "
                            "_FORTIFY_SOURCE statically (no libssp.a?); configure with "
                            "-DVANTREL_HARDEN=OFF to build without them")
    endif()
    list(APPEND vantrel_compile ${vantrel_windows_hardening})
    list(APPEND vantrel_link_program -fstack-protector-strong)
    list(APPEND vantrel_link_shared -fstack-protector-strong)
endif()

# vantrel_shipped(TARGET KIND): TARGET built as it ships. KIND is PROGRAM
# (an executable, or the page's module), CODE (the library's sources, built
# once for both the shared and the static library) or SHARED (the shared
# library, linked from that code).
function(vantrel_shipped target kind)
    target_link_libraries(${target} PRIVATE vantrel_flags)
    if(kind STREQUAL "PROGRAM")
        target_compile_options(${target} PRIVATE ${vantrel_compile} ${vantrel_compile_program})
        target_link_options(${target} PRIVATE ${vantrel_link_program})
    elseif(kind STREQUAL "CODE")
        target_compile_options(${target} PRIVATE ${vantrel_compile})
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    elseif(kind STREQUAL "SHARED")
        target_link_options(${target} PRIVATE ${vantrel_link_shared})
    else()
        message(FATAL_ERROR "vantrel_shipped: no kind ${kind}")
    endif()
endfunction()
