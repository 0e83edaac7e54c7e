# Every test under AddressSanitizer and UndefinedBehaviorSanitizer; the tests
# skipped there are those docs/building.md names, with their count.
rm -f build/.ci/sanitize
log=$(mktemp)
need_preset sanitize 2>&1 | tee "$log"
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" | sort)
rm -f "$log"
row=$(table_row docs/building.md '| `cmake --workflow --preset sanitize` |')
[ "$(grep -o '`[A-Za-z]*\.[A-Za-z]*`' <<<"$row" | tr -d '`' | sort)" = "$skipped" ] ||
    { printf 'docs/building.md does not name the tests skipped:\n%s\n' "$skipped" >&2; exit 1; }
grep -qF "$(count_word "$(grep -c . <<<"$skipped")") tests are skipped there" <<<"$row"
