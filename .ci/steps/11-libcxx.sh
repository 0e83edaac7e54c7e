# The release build and its tests with clang and libc++, a second standard
# library.
rm -f build/.ci/libcxx
need_preset libcxx
