# Every C++ source and header as clang-format writes it.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
