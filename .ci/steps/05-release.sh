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
