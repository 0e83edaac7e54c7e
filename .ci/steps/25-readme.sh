# The README's examples, every block .ci/run knows of, run in the order
# written on this fresh clone, in one shell, with a home of their own; the
# Quick start's program is given the sample's name.
scratch=$(mktemp -d)
HOME=$scratch run_markdown README.md <<<"examples/sample.big" >"$scratch/log" 2>&1 ||
    { tail -n 80 "$scratch/log"; exit 1; }
tail -n 5 "$scratch/log"
rm -rf "$scratch"
