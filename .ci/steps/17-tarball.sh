# The binary tarball: what it holds (tarball.txt), its modes, its programs
# static PIEs with full RELRO, stripped, built with every hardening flag, its
# manual pages dated at the source date epoch; the page and the npm package
# the same as the web build's.
sample_listing=$(sample_listing)
need_preset web
rm -f build/.ci/package
rm -rf build/package/packages
need_preset package
tarball=$(echo build/package/packages/vantrel-*-Linux.tar.gz)
[ "$(tar tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/|usr/|' | sort)" = "$(expected tarball)" ]
tar tvzf "$tarball" | grep -v '^l' | standard_modes
unpacked=$(mktemp -d)
tar xzf "$tarball" -C "$unpacked" --strip-components=1
cmp "$unpacked/share/doc/vantrel/README.md" README.md
cmp "$unpacked/share/doc/vantrel/copyright" packaging/copyright
# The manual pages are dated at the day of the source date epoch.
for page in vantrel vantrel-list; do
    grep -qF "\"$(date -u -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}" +%F)\"" \
        <<<"$(zcat "$unpacked/share/man/man1/$page.1.gz" | grep '^\.TH')"
done
# As the manual page's example does: the sample, from its own directory.
listing=$(cd "$unpacked/share/doc/vantrel/examples" && echo sample.big | "$unpacked/bin/vantrel")
[ "$listing" = "$sample_listing" ]
grep -q 'SEE ALSO' <<<"$(MANWIDTH=80 man -l "$unpacked/share/man/man1/vantrel.1.gz")"
# vantrel-list, as its manual page shows it: the sample by name, and as JSON.
[ "$(cd "$unpacked/share/doc/vantrel/examples" && "$unpacked/bin/vantrel-list" sample.big)" = \
    "$(build/release/vantrel-list examples/sample.big)" ]
"$unpacked/bin/vantrel-list" --json examples/sample.big | python3 -c 'import json, sys; json.loads(sys.stdin.read())'
# The page and the npm package are built the same in every build tree: the
# tested ones are the shipped ones.
cmp "$unpacked/share/vantrel/vantrel.html" build/web/vantrel.html
npm_package=$(ls build/package/npm/vantrel-*.tgz)
cmp "$npm_package" "build/web/npm/${npm_package##*/}"
tar tvzf "$npm_package" | standard_modes
# hardened PROGRAM: a position-independent program with no interpreter and
# no shared library, and full RELRO.
hardened() {
    local headers
    headers=$(readelf -hldW "$1")
    grep -Eq '^ +Type: +DYN ' <<<"$headers" || { echo "$1: not position-independent" >&2; return 1; }
    if grep -Eq 'INTERP|NEEDED' <<<"$headers"; then echo "$1: not static" >&2; return 1; fi
    grep -q GNU_RELRO <<<"$headers" || { echo "$1: no RELRO" >&2; return 1; }
    grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$headers" || { echo "$1: no BIND_NOW" >&2; return 1; }
}
for program in vantrel vantrel-list; do
    hardened "build/package/$program"
    hardened "$unpacked/bin/$program"
    # Stripped of the symbol table and of the compilers' names.
    if grep -Eq '\.symtab|\.comment' <<<"$(readelf -SW "$unpacked/bin/$program")"; then
        echo "$program: not stripped of .symtab and .comment" >&2; exit 1
    fi
done
# Every source under src/ is compiled once, into the library or for the
# programs, and each with every hardening flag; the library's code is
# position-independent, the programs' own for a PIE.
for source in $(git ls-files 'src/*.cpp' | grep -v 'Windows\.cpp$\|/WideText\.cpp$'); do
    commands=$(grep -F "/$source.o -c " build/package/compile_commands.json || true)
    [ "$(grep -c . <<<"$commands")" -eq 1 ] || { echo "$source is not compiled exactly once" >&2; exit 1; }
    grep -Eq -e ' -fPI[CE] ' <<<"$commands" || { echo "$source is built without -fPIC or -fPIE" >&2; exit 1; }
    for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -fstack-clash-protection -fcf-protection; do
        grep -q -e " $flag " <<<"$commands" || { echo "$source is built without $flag" >&2; exit 1; }
    done
done
# The shared library: full RELRO, and the C API alone exported.
grep -q GNU_RELRO <<<"$(readelf -lW build/package/libvantrel.so.1)"
grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$(readelf -dW build/package/libvantrel.so.1)"
cmake -DLIBRARY=build/package/libvantrel.so.1 -P tests/support/ExportedSymbols.cmake
for program in vantrel vantrel-list; do
    grep -q -e '-static-pie' "build/package/CMakeFiles/$program.dir/link.txt"
done
if [ "$(id -u)" -eq 0 ]; then
    root=$(mktemp -d)
    cp "$unpacked/bin/vantrel" examples/sample.big "$root/"
    [ "$(echo sample.big | chroot "$root" /vantrel)" = "$sample_listing" ]
    rm -rf "$root"
else
    skip "the tarball's program in an empty root directory: chroot needs root"
fi
rm -rf "$unpacked"
