# VANTREL_HARDEN for the Windows build: the stack protector and
# _FORTIFY_SOURCE, as the Linux build has them. MinGW-w64 has both through
# GCC's libssp, whose static library is linked into the program as the rest
# of the runtime is, so that the program still needs no DLL beside it: the
# compiler driver links libssp when -fstack-protector-strong is on the link
# line, and the checked string and memory calls that _FORTIFY_SOURCE selects
# (__memcpy_chk and the like) live there too. Address space layout
# randomisation (with high-entropy addresses) and data execution prevention
# are the MinGW-w64 linker's defaults. The Linux build's other flags have no
# use here: Windows probes every new stack page already (___chkstk_ms), which
# is what -fstack-clash-protection adds on Linux, and it enforces no
# indirect-branch markers, which are what -fcf-protection writes.
#
# Every target of the project takes the flags through vantrel_flags; a
# Windows build makes the programs alone.
if(NOT (MINGW AND VANTREL_HARDEN))
    return()
endif()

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
                        "_FORTIFY_SOURCE statically (no libssp.a?); configure with -DVANTREL_HARDEN=OFF "
                        "to build without them")
endif()
target_compile_options(vantrel_flags INTERFACE ${vantrel_windows_hardening})
target_link_options(vantrel_flags INTERFACE -fstack-protector-strong)
