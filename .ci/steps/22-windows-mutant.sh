# The Wine check fails on a Windows program that opens archives in text
# mode, as docs/windows.md shows.
need_preset release
# Every command of the recipe but the last must succeed, and the last, the
# check, must fail.
scratch=$(mktemp -d)
mutant_recipe=$(recipe docs/windows.md windows-mutant)
if ! TMPDIR=$scratch bash -euo pipefail -c "$(sed '$s/^/! /' <<<"$mutant_recipe")" >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    echo "the recipe failed before its check, or the check passed the mutant" >&2
    exit 1
fi
grep -E '^(FAIL |wine check:)' "$scratch/log"
# Failed on the mutant's cases, not for want of a program.
grep -E '^FAIL ' "$scratch/log" >/dev/null
rm -rf "$scratch"
