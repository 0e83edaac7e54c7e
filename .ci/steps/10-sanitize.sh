# Every test under AddressSanitizer and UndefinedBehaviorSanitizer.
rm -f build/.ci/sanitize
need_preset sanitize
