# In scripts: vantrel-list as the README shows it, from the Quick start's
# build.
sample_listing=$(sample_listing)
need_preset program
# The text form is what the console prints after its prompt line.
listed=$(build/program/vantrel-list examples/sample.big)
[ "$listed" = "$(tail -n +2 <<<"$sample_listing")" ]
# The first block puts the Quick start's build on the PATH, for the second
# too, which runs in examples/.
scripts=$(run_recipe README.md scripts scripts-jq)
[[ "$scripts" == "$listed"* ]]
ends_with "$scripts" "$(printf 'sample.big: %s\n' music sound_effects voices)"
