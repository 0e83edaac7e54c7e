# Debian's packages, built by dpkg-buildpackage as docs/packaging.md says in
# two clean clones, at paths of different lengths and under umasks 022 and
# 027: the same bytes, every package and its debug symbols; lintian-clean,
# pedantic tags included; what each holds (debian-PACKAGE.txt); the
# programs linked against the shared runtimes and libvantrel1; the symbols
# file and the loader's trigger; the Python binding's tests over the
# unpacked packages; the autopkgtests; the consumer projects against the
# library's packages as installed.
need_debian
grep -E '^[0-9]+% tests passed' "$debian_first/log"
for package in "$debian_first"/*.deb; do
    cmp "$package" "$debian_second/${package##*/}"
done
[ "$(cd "$debian_first" && ls *.deb)" = "$(cd "$debian_second" && ls *.deb)" ]
echo "identical: $(cd "$debian_first" && ls *.deb | tr '\n' ' ')"
lintian --pedantic --info --fail-on error,warning,info,pedantic "$debian_first"/vantrel_*.changes
# Every package that debian/control names, with what it holds.
packages=$(sed -n 's/^Package: *//p' debian/control | sort)
[ "$(cd "$debian_first" && ls *.deb | grep -v -- '-dbgsym_' | sed 's/_.*//' | sort)" = "$packages" ]
for package in $packages; do
    [ "$(contents "$debian_first/${package}"_*.deb)" = "$(expected "debian-$package")" ] ||
        { echo "$package holds:" >&2; contents "$debian_first/${package}"_*.deb >&2; exit 1; }
done
for package in "$debian_first"/*.deb; do
    dpkg-deb -c "$package" | grep -v '^l' | standard_modes
done
deb=$(echo "$debian_first"/vantrel_*_amd64.deb)
unpacked=$(mktemp -d)
for package in "$debian_first"/*.deb; do
    dpkg-deb -x "$package" "$unpacked"
done
# The programs take the shared C and C++ runtimes and the shared library,
# with Debian's hardening: a PIE with full RELRO, and no RUNPATH.
for program in vantrel vantrel-list; do
    headers=$(readelf -hldW "$unpacked/usr/bin/$program")
    grep -q 'Shared library: \[libc\.so\.6\]' <<<"$headers"
    grep -q 'Shared library: \[libstdc++\.so\.6\]' <<<"$headers"
    grep -q 'Shared library: \[libvantrel\.so\.1\]' <<<"$headers"
    grep -Eq '^ +Type: +DYN ' <<<"$headers" && grep -q GNU_RELRO <<<"$headers" && grep -q BIND_NOW <<<"$headers"
    if grep -Eq 'RPATH|RUNPATH' <<<"$headers"; then echo "$program has a RUNPATH" >&2; exit 1; fi
done
grep -q 'libstdc++6' <<<"$(dpkg-deb -f "$deb" Depends)"
grep -q 'libvantrel1 (>= 1.1.0)' <<<"$(dpkg-deb -f "$deb" Depends)"
zcat "$unpacked/usr/share/doc/vantrel/README.md.gz" | cmp - README.md
# The page: architecture-independent, naming the Emscripten it holds.
page_deb=$(echo "$debian_first"/vantrel-page_*_all.deb)
grep -Eq '^emscripten \(= [^)]+\)$' <<<"$(dpkg-deb -f "$page_deb" Built-Using)"
cmp "$unpacked/usr/share/vantrel/vantrel.html" build/web/vantrel.html 2>/dev/null || {
    need_preset web
    cmp "$unpacked/usr/share/vantrel/vantrel.html" build/web/vantrel.html
}
# The Python binding, for every architecture, over the library.
python_deb=$(echo "$debian_first"/python3-vantrel_*_all.deb)
grep -q 'libvantrel1 (>= ' <<<"$(dpkg-deb -f "$python_deb" Depends)"
library_deb=$(echo "$debian_first"/libvantrel1_*_amd64.deb)
[ "$(dpkg-deb -f "$library_deb" Section)" = libs ]
[ "$(dpkg-deb -f "$debian_first"/libvantrel-dev_*_amd64.deb Depends)" = \
    "libvantrel1 (= $(dpkg-deb -f "$library_deb" Version))" ]
control=$(mktemp -d)
dpkg-deb -e "$library_deb" "$control"
grep -q '^ vantrel_read_banks@Base 1.0.0$' "$control/symbols"
grep -qx '\* Build-Depends-Package: libvantrel-dev' "$control/symbols"
grep -qx 'activate-noawait ldconfig' "$control/triggers"
rm -rf "$control"
# One copyright text for every package.
for package in $packages; do
    cmp "$unpacked/usr/share/doc/$package/copyright" debian/copyright
done
lib=$(dirname "$(find "$unpacked/usr/lib" -name libvantrel.so.1)")
# The binding's tests, run by Debian's Python over the unpacked packages,
# the library found as the system finds it.
case $(PYTHONPATH=$unpacked/usr/lib/python3/dist-packages LD_LIBRARY_PATH=$lib \
    /usr/bin/python3 -c 'import vantrel; print(vantrel.__file__, vantrel._library.lib._name)') in
    "$unpacked/usr/lib/python3/dist-packages/vantrel/__init__.py libvantrel.so.1") ;;
    *) echo "the unpacked python3-vantrel does not import itself over the unpacked libvantrel1" >&2; exit 1 ;;
esac
PYTHONPATH=$unpacked/usr/lib/python3/dist-packages LD_LIBRARY_PATH=$lib python_tests /usr/bin/python3
# The autopkgtests, on the unpacked packages (the programs find the unpacked
# library through LD_LIBRARY_PATH).
LD_LIBRARY_PATH=$lib VANTREL_ROOT=$unpacked debian/tests/installed-programs
LD_LIBRARY_PATH=$lib VANTREL_ROOT=$unpacked debian/tests/library-consumer
# The consumer projects, built against the library's packages as installed.
cmake -DPREFIX="$unpacked/usr" -DOUT="$unpacked/consumers" -P tests/consumer/Build.cmake \
    >"$unpacked/build.log" 2>&1 || { cat "$unpacked/build.log"; exit 1; }
need_preset release
LD_LIBRARY_PATH=$lib VANTREL_CONSUMERS=$unpacked/consumers build/release/tests/vantrel_consumer_tests
rm -rf "$unpacked"
