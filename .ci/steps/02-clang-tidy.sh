# clang-tidy on every source of the release, fuzz and web builds, from their
# compile commands alone: first, before any build.
if ! command -v run-clang-tidy >/dev/null; then
    skip "clang-tidy: run-clang-tidy is not installed"
    return 0
fi
need_configured release fuzz web
# tidy BUILD-DIR FILES-REGEX: prints the findings alone, without colour,
# the commands, and the counts of warnings in headers it does not check;
# fails on any finding.
tidy() {
    local log status=0
    log=$(mktemp)
    run-clang-tidy -quiet -j "$CMAKE_BUILD_PARALLEL_LEVEL" -p "$1" "$2" >"$log" 2>&1 || status=$?
    sed 's/\x1b\[[0-9;]*m//g' "$log" |
        grep -Ev '^clang-tidy(-[0-9]+)? .* -quiet |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=|^Use -system-headers ' ||
        true
    rm -f "$log"
    return "$status"
}
tidy build/release "$PWD/(src|tests|bench)/"
tidy build/fuzz "$PWD/fuzz/"
tidy build/web "$PWD/web/tests/"
