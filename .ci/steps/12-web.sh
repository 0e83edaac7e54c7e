# The browser page and the npm package: built with Emscripten, tested in
# Chromium and Node against the program.
rm -f build/.ci/web
need_preset web
test -f build/web/npm/vantrel-*.tgz
