# The Windows build and its zip: hardened where MinGW-w64 can, importing
# Windows' own DLLs alone, exporting the C API from the DLL alone.
rm -f build/.ci/windows
rm -rf build/windows/packages
need_preset windows
cmake --workflow --preset windows
# Hardened where MinGW-w64 can: every source built with the stack protector
# and _FORTIFY_SOURCE, whose code is linked in; ASLR with high-entropy
# addresses and DEP (DllCharacteristics 0x20, 0x40 and 0x100); and no DLL
# but Windows' own, none of the compiler's runtime.
grep -q '"command"' build/windows/compile_commands.json
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2; do
    if grep '"command"' build/windows/compile_commands.json | grep -Fv -e " $flag " >/dev/null; then
        echo "a source of the Windows program is built without $flag" >&2
        exit 1
    fi
done
for exe in build/windows/vantrel.exe build/windows/vantrel-list.exe build/windows/vantrel.dll; do
    [ "$(x86_64-w64-mingw32-nm "$exe" | grep -c ' T __stack_chk_fail$')" -eq 1 ]
    pe_headers=$(x86_64-w64-mingw32-objdump -p "$exe")
    characteristics=$(awk '$1 == "DllCharacteristics" { print $2 }' <<<"$pe_headers")
    [ $((0x$characteristics & 0x160)) -eq $((0x160)) ] || { echo "$exe: DllCharacteristics $characteristics" >&2; exit 1; }
    # Windows' own DLLs alone, those that docs/windows.md names: the command
    # line's for vantrel-list.exe.
    dlls=$(sed -n 's/^\tDLL Name: //p' <<<"$pe_headers" | LC_ALL=C sort | tr '\n' ' ')
    wanted="ADVAPI32.dll KERNEL32.dll msvcrt.dll "
    if [ "${exe##*/}" = vantrel-list.exe ]; then
        wanted="ADVAPI32.dll KERNEL32.dll SHELL32.dll msvcrt.dll "
    fi
    [ "$dlls" = "$wanted" ] || { echo "$exe imports $dlls" >&2; exit 1; }
done
# The programs export nothing; the DLL exports the C API and nothing else.
for exe in build/windows/vantrel.exe build/windows/vantrel-list.exe; do
    if grep -q 'The Export Tables' <<<"$(x86_64-w64-mingw32-objdump -p "$exe")"; then
        echo "$exe exports symbols" >&2
        exit 1
    fi
done
[ "$(x86_64-w64-mingw32-objdump -p build/windows/vantrel.dll | awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next } NF == 0 { table = 0 } table { print $NF }' | sort)" = \
    "$(sed -n 's/^VANTREL_API [^;]*[ *]\(vantrel_[a-z_]*\)(.*/\1/p' include/vantrel/vantrel.h | sort)" ]
