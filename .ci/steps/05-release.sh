# The release build and its tests, the Wine check on the Windows build among
# them; every test has a timeout.
need_preset windows
test -f build/windows/vantrel.exe
rm -f build/.ci/release
run_recipe README.md tests
touch build/.ci/release
grep -q wine-check <<<"$(ctest --test-dir build/release -N -L wine)"
# Every test of every build that has tests has a timeout of its own.
untimed=$(ctest --test-dir build/release --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    if not any(p["name"] == "TIMEOUT" for p in test.get("properties", [])):
        print(test["name"])')
[ -z "$untimed" ] || { printf 'a test without a timeout: %s\n' $untimed >&2; exit 1; }
# docs/building.md names every label, each once.
row=$(table_row docs/building.md '| `ctest --test-dir build/release -L cli` |')
labels=$(ctest --test-dir build/release --print-labels | sed -n 's/^  //p' | sort)
[ "$(grep -o '`[a-z]*` (' <<<"$row" | tr -d '`( ' | sort)" = "$labels" ] ||
    { printf 'docs/building.md does not name the labels:\n%s\n' "$labels" >&2; exit 1; }
