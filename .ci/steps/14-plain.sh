# The program without the presets: CMake's defaults, the shared runtimes;
# valgrind's memcheck on it.
sample_listing=$(sample_listing)
run_recipe docs/building.md plain >/dev/null
grep -q 'Requesting program interpreter' <<<"$(readelf -lW build/plain/vantrel)"
[ "$(echo examples/sample.big | build/plain/vantrel)" = "$sample_listing" ]
if command -v valgrind >/dev/null; then
    # valgrind replaces the allocator of a dynamically linked program only.
    echo examples/sample.big | valgrind --quiet --error-exitcode=1 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
        build/plain/vantrel >/dev/null
else
    skip "valgrind memcheck: valgrind is not installed"
fi
