# Installing, as the README says, into a scratch home; the library's guide
# example program built against that installation with pkg-config and with
# CMake.
sample_listing=$(sample_listing)
home=$(mktemp -d)
HOME=$home run_recipe README.md install >/dev/null
# --strip, as the README says: no symbol table, no compilers' notes.
for program in vantrel vantrel-list; do
    if grep -Eq '\.symtab|\.comment' <<<"$(readelf -SW "$home/.local/bin/$program")"; then echo "$program installed unstripped" >&2; exit 1; fi
done
[ "$(cd "$home/.local/share/doc/vantrel/examples" && echo sample.big | "$home/.local/bin/vantrel")" = "$sample_listing" ]
# man finds the page through MANPATH, and through the PATH alone.
manual=$(HOME=$home MANPAGER=cat MANWIDTH=80 run_recipe README.md manpath)
grep -q 'EXIT STATUS' <<<"$manual"
manual=$(HOME=$home PATH="$home/.local/bin:$PATH" MANPAGER=cat MANWIDTH=80 man vantrel)
grep -q 'EXIT STATUS' <<<"$manual"
grep -q 'EXIT STATUS' <<<"$(HOME=$home PATH="$home/.local/bin:$PATH" MANPAGER=cat MANWIDTH=80 man vantrel-list)"
# Both pages fit a terminal of 80 columns.
for page in vantrel vantrel-list; do
    wide=$(MANWIDTH=80 MANPAGER=cat man -l "$home/.local/share/man/man1/$page.1.gz" 2>/dev/null | awk 'length > 80')
    [ -z "$wide" ] || { printf '%s(1) is wider than 80 columns:\n%s\n' "$page" "$wide" >&2; exit 1; }
done
example=$home/example
mkdir "$example"
# The program and its CMakeLists.txt are the consumer test's own.
recipe docs/library.md library-example c >"$example/list.c"
cmp "$example/list.c" tests/consumer/c/list.c
recipe docs/library.md library-cmake-lists cmake >"$example/CMakeLists.txt"
cmp "$example/CMakeLists.txt" tests/consumer/c/CMakeLists.txt
sample_report=$(tail -n +2 <<<"$sample_listing")
for way in library-pkg-config library-cmake; do
    listed=$(cd "$example" && HOME=$home run_recipe "$OLDPWD/docs/library.md" "$way" 2>"$example/$way.err")
    ends_with "$listed" "$sample_report" || { echo "$way listed: $listed" >&2; exit 1; }
    grep -qx '.*sample.big: 3 banks, 290 entries in all' "$example/$way.err"
done
rm -rf "$home"
# The README's sizes of the program, installed with --strip and as built.
need_preset program
home=$(mktemp -d)
HOME=$home run_recipe README.md install >/dev/null
says README.md "(\`vantrel\` is $(kib "$(stat -c %s "$home/.local/bin/vantrel")") KiB here, against $(kib "$(stat -c %s build/program/vantrel)") KiB without \`--strip\`)"
rm -rf "$home"
