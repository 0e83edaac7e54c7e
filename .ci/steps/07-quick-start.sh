# The Quick start: the program alone, built and started, the sample's name
# typed.
sample_listing=$(sample_listing)
ends_with "$(echo examples/sample.big | run_recipe README.md quick-start)" "$sample_listing"
