# The source archive: the tracked files (all but debian/, which Debian's
# source package brings itself), building the program as the README says,
# and, with no git at hand, the same tarball and npm package as the
# checkout.
sample_listing=$(sample_listing)
need_preset package
source_archive=$(ls build/package/packages/vantrel-*.tar.gz | grep -v -- '-Linux\.tar\.gz$')
[ "$(wc -l <<<"$source_archive")" -eq 1 ]
[ "$(tar tzf "$source_archive" | grep -v '/$' | sed 's|^[^/]*/||' | sort)" = "$(git ls-files | grep -v '^debian/' | sort)" ]
# As the README says: unpacked in ~/src, here a scratch home's, built
# without the presets, and run.
sources=$(mktemp -d)
ends_with "$(HOME=$sources run_recipe README.md source-archive)" "$sample_listing"
top=$(find "$sources/src" -mindepth 1 -maxdepth 1 -type d)
[ "$(cat "$top/packaging/source-date-epoch")" = "$(git log -1 --format=%ct)" ]
# Without git, the packages take their date from the archive: the same bytes.
(cd "$top" && cmake --workflow --preset package) >"$sources/package.log" 2>&1 ||
    { cat "$sources/package.log"; exit 1; }
for package in "$top"/build/package/packages/vantrel-*-Linux.tar.gz; do
    cmp "$package" "build/package/packages/${package##*/}"
done
npm_package=$(ls build/package/npm/vantrel-*.tgz)
cmp "$top/build/package/npm/${npm_package##*/}" "$npm_package"
rm -rf "$sources"
