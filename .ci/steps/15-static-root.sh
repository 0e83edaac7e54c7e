# The release build is linked fully statically: it must run on a machine
# that has no shared library at all, as an empty root directory is.
if [ "$(id -u)" -ne 0 ]; then
    skip "the static program in an empty root directory: chroot needs root"
    return 0
fi
sample_listing=$(sample_listing)
root=$(mktemp -d)
cp build/release/vantrel examples/sample.big "$root/"
listing=$(echo sample.big | chroot "$root" /vantrel)
rm -rf "$root"
[ "$listing" = "$sample_listing" ]
