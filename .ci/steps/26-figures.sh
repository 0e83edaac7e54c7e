# The speed figures in the docs, each marked by a comment that names its
# result and tolerance, held to one run of the benchmarks (few rounds of the
# npm package's and the page's). The Python binding is timed with Debian's
# Python, as docs/python.md says.
need_configured release web
results=$PWD/build/ci-figures.txt
rm -f "$results"
export VANTREL_BENCH_RESULTS=$results VANTREL_BENCH_PYTHON=/usr/bin/python3
cmake --build build/release --target run-bench >build/ci-figures-bench.log ||
    { tail -n 40 build/ci-figures-bench.log; exit 1; }
VANTREL_BENCH_ROUNDS=3 cmake --build build/web --target npm-bench
VANTREL_BENCH_ROUNDS=3 VANTREL_BENCH_CASES=million,choice cmake --build build/web --target web-bench
python3 tools/check_figures.py "$results"
