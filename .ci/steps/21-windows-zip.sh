# The Windows zip: its files, modes, README, licence and copyright; the
# programs' icon and version resource, and the DLL's; a C program built
# against its dev/ under Wine; its own vantrel.exe under the Wine check.
sample_listing=$(sample_listing)
need_preset web
unzipped=$(mktemp -d)
unzip -q build/windows/packages/vantrel-*-win64.zip -d "$unzipped"
# Every file of the zip, one a line; they all stand in its one folder.
zip_files=(
    COPYRIGHT.txt
    LICENSE.txt
    README.txt
    dev/bin/vantrel.dll
    dev/include/vantrel/vantrel.h
    dev/include/vantrel/vantrel.hpp
    dev/lib/libvantrel.dll.a
    sample.big
    vantrel-list.exe
    vantrel-page.html
    vantrel.exe
)
[ "$(cd "$unzipped" && find . -type f | sed 's|^\./[^/]*/||' | LC_ALL=C sort)" = \
    "$(printf '%s\n' "${zip_files[@]}" | LC_ALL=C sort)" ]
# With Explorer hiding the extensions, no two items of the folder read alike.
[ -z "$(printf '%s\n' "${zip_files[@]}" | sed 's|/.*||' | sort -u | sed 's/\.[^.]*$//' | tr '[:upper:]' '[:lower:]' | sort | uniq -d)" ]
zipinfo build/windows/packages/vantrel-*-win64.zip | grep -E '^[-dl]' | standard_modes
folder=$(echo "$unzipped"/vantrel-*)
version=${folder##*/vantrel-}
version=${version%-win64}
# Its own README, of at most 60 lines, and the licence and the copyright,
# with the line ends Windows' own editors show.
cmp <(sed -e "s/@PROJECT_VERSION@/$version/g" -e 's/$/\r/' packaging/windows/README.txt.in) "$folder/README.txt"
[ "$(wc -l <"$folder/README.txt")" -le 60 ]
cmp <(sed 's/$/\r/' LICENSE) "$folder/LICENSE.txt"
cmp <(sed 's/$/\r/' packaging/windows/COPYRIGHT.txt) "$folder/COPYRIGHT.txt"
# The copyright names every file that holds others' code, and no Linux path.
for file in vantrel.exe vantrel-list.exe 'dev\bin\vantrel.dll' vantrel-page.html; do
    grep -qF "$file" "$folder/COPYRIGHT.txt" || { echo "COPYRIGHT.txt does not name $file" >&2; exit 1; }
done
if grep -nE '/(usr|etc|share|lib)/' "$folder/COPYRIGHT.txt"; then echo "COPYRIGHT.txt names a Linux path" >&2; exit 1; fi
cmp "$folder/sample.big" examples/sample.big
cmp "$folder/vantrel-page.html" build/web/vantrel.html
# version_resource FILE NAME EXTENSION: FILE carries a version resource,
# which Explorer's Properties shows: the product, its version, what the file
# is and the copyright.
version_resource() {
    wrestool -x --raw -t 16 "$1" | python3 -c '
import re, sys
version, name, extension = sys.argv[1:]
text = sys.stdin.buffer.read().decode("utf-16-le", "replace")
# Each name stands before its value, with the lengths of the record before it.
strings = [s for s in re.split("\x00+", text) if s]
fields = {re.sub("^.*[^A-Za-z]", "", key): value for key, value in zip(strings, strings[1:])}
wanted = {"ProductName": "Vantrel", "ProductVersion": version, "FileVersion": version,
          "OriginalFilename": name + extension, "InternalName": name,
          "LegalCopyright": "Copyright (c) 2026 the Vantrel authors; MIT licence"}
for field, value in wanted.items():
    if fields.get(field) != value:
        sys.exit(name + extension + ": " + field + " is " + repr(fields.get(field)) + ", not " + repr(value))
if len(fields.get("FileDescription", "")) < 10:
    sys.exit(name + extension + ": no FileDescription")
' "$version" "$2" "$3"
}
# Both programs carry the project's icon and a version resource; the DLL a
# version resource and no icon.
scratch=$(mktemp -d)
python3 packaging/windows/icon.py "$scratch/vantrel.ico"
cmp "$scratch/vantrel.ico" packaging/windows/vantrel.ico
for exe in vantrel vantrel-list; do
    resources=$(wrestool -l "$folder/$exe.exe")
    grep -q 'type=group_icon' <<<"$resources" && grep -q 'type=version' <<<"$resources"
    # The icon's images are those of vantrel.ico.
    wrestool -x -t 14 "$folder/$exe.exe" >"$scratch/$exe.ico"
    [ "$(icotool -l "$scratch/$exe.ico")" = "$(icotool -l packaging/windows/vantrel.ico)" ]
    version_resource "$folder/$exe.exe" "$exe" .exe
done
resources=$(wrestool -l "$folder/dev/bin/vantrel.dll")
grep -q 'type=version' <<<"$resources" && ! grep -q 'type=group_icon' <<<"$resources"
version_resource "$folder/dev/bin/vantrel.dll" vantrel .dll
rm -rf "$scratch"
# A C program built with MinGW-w64 against the zip's dev/, with its DLL
# beside it, lists the sample under Wine as the console does (in text mode:
# CR LF).
x86_64-w64-mingw32-gcc -std=c99 -Wall -Werror -I"$folder/dev/include" tests/consumer/c/list.c \
    "$folder/dev/lib/libvantrel.dll.a" -o "$folder/list.exe"
cp "$folder/dev/bin/vantrel.dll" "$folder/"
wine_prefix=$(mktemp -d)
listed=$(cd "$folder" && TMPDIR=$wine_prefix WINEPREFIX=$wine_prefix/prefix WINEDEBUG=-all wine list.exe sample.big 2>/dev/null | tr -d '\r')
TMPDIR=$wine_prefix WINEPREFIX=$wine_prefix/prefix wineserver -k 2>/dev/null || true
TMPDIR=$wine_prefix WINEPREFIX=$wine_prefix/prefix wineserver -w 2>/dev/null || true
rm -rf "$wine_prefix" "$folder/list.exe" "$folder/vantrel.dll"
[ "$listed" = "$(tail -n +2 <<<"$sample_listing")" ] || { echo "list.exe under Wine: $listed" >&2; exit 1; }
# The check fails when Wine is missing; the zip's own vantrel.exe and the
# vantrel-list.exe beside it are checked, and vantrel.exe lists its sample
# from its own folder there too. It leaves nothing in TMPDIR.
scratch=$(mktemp -d)
TMPDIR=$scratch build/release/tests/vantrel-wine-check "$folder/vantrel.exe"
[ -z "$(ls -A "$scratch")" ] || { echo "the Wine check left in TMPDIR:" >&2; find "$scratch" >&2; exit 1; }
rm -rf "$scratch"
rm -rf "$unzipped"
