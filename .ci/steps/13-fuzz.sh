# The fuzz targets: built, the seeds replayed, then each fuzzed for 60 s,
# side by side.
rm -f build/.ci/fuzz
need_preset fuzz
artifacts=fuzz-artifacts
mkdir -p "$artifacts"
# fuzz NAME EXTRA-FLAGS... CORPUS-DIRS...: a failure keeps its input and fails
# CI. Each target takes one processor, its own corpus and its own log, so the
# two run at once.
fuzz() {
    local target=$1
    shift
    if ! "build/fuzz/fuzz/$target" -max_total_time=60 -timeout=5 -print_final_stats=1 \
            -artifact_prefix="$artifacts/$target-" "$@" >"$artifacts/$target.log" 2>&1; then
        tail -n 40 "$artifacts/$target.log" >&2
        echo "$target found a failure; the failing input is kept under $PWD/$artifacts/:" >&2
        ls -l "$artifacts" >&2
        return 1
    fi
    grep '^stat::' "$artifacts/$target.log"
}
mkdir -p build/fuzz/corpus build/fuzz/corpus-listing
# Raw inputs may pass the 64 KiB the program reads ahead, as the larger seeds do.
fuzz vantrel-fuzz -rss_limit_mb=512 -max_len=262144 build/fuzz/corpus build/fuzz/fuzz/seeds &
raw=$!
# Plans take up to 4,096 bytes: with no length cap that starts at a few bytes,
# and large plans as seeds, the minute tries plans of thousands of banks.
fuzz vantrel-fuzz-listing -rss_limit_mb=1536 -max_len=4096 -len_control=0 \
    build/fuzz/corpus-listing build/fuzz/fuzz/seeds-listing &
plans=$!
status=0
wait "$raw" || status=1
wait "$plans" || status=1
[ "$status" -eq 0 ]
all_timed build/fuzz
