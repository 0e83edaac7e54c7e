# The shipped sample, written again, is the same.
run_recipe docs/building.md sample >/dev/null
git diff --exit-code -- examples/sample.big
