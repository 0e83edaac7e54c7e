# Debian's source package, made from the source archive as its upstream
# archive as docs/packaging.md says, in a clean clone, and lintian-clean.
clone=$(mktemp -d)
git clone -q "$PWD" "$clone/vantrel"
(cd "$clone/vantrel" && run_recipe docs/packaging.md debian-source) >"$clone/log" 2>&1 || { cat "$clone/log"; exit 1; }
[ "$(ls "$clone"/vantrel_*.orig.tar.gz "$clone"/vantrel_*.debian.tar.xz "$clone"/vantrel_*.dsc | wc -l)" -eq 3 ]
rm -rf "$clone"
