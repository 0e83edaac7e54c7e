# The release build and its tests, the Wine check on the Windows build among
# them; every test has a timeout.
need_preset windows
test -f build/windows/vantrel.exe
rm -f build/.ci/release
run_recipe README.md tests
touch build/.ci/release
grep -q wine-check <<<"$(ctest --test-dir build/release -N -L wine)"
# Every test has a timeout of its own.
all_timed build/release
# docs/building.md names every label, each once.
row=$(table_row docs/building.md '| `ctest --test-dir build/release -L cli` |')
labels=$(ctest --test-dir build/release --print-labels | sed -n 's/^  //p' | sort)
[ "$(grep -o '`[a-z]*` (' <<<"$row" | tr -d '`( ' | sort)" = "$labels" ] ||
    { printf 'docs/building.md does not name the labels:\n%s\n' "$labels" >&2; exit 1; }
