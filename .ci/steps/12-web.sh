# The browser page and the npm package: built with Emscripten, tested in
# Chromium and Node against the program.
rm -f build/.ci/web
need_preset web
test -f build/web/npm/vantrel-*.tgz
# docs/npm.md's sizes of the package: the tarball, unpacked, and its module.
tarball=$(ls build/web/npm/vantrel-*.tgz)
unpacked=$(tar tvzf "$tarball" | awk '{ bytes += $3 } END { print bytes }')
module=$(tar tvzf "$tarball" | awk '$6 == "package/vantrel-module.js" { print $3 }')
says docs/npm.md "The tarball is $(kib "$(stat -c %s "$tarball")") KiB, $(kib "$unpacked") KiB unpacked: \`vantrel-module.js\`, which holds the WebAssembly as base64, is $(kib "$module") KiB of it."
all_timed build/web
