# The Python binding: installed with pip in a virtual environment, offline;
# its tests and the examples of its guide there.
need_preset release
# Debian's Python, with its setuptools and wheel: nothing comes from the network.
venv=$(mktemp -d)
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation --no-index ./python
export VANTREL_LIBRARY=$PWD/build/release/libvantrel.so.1
case $("$venv/bin/python" -c 'import vantrel; print(vantrel.__file__)') in
    "$venv"/*) ;;
    *) echo "the virtual environment does not import its own vantrel" >&2; exit 1 ;;
esac
python_tests "$venv/bin/python"
[ "$(PATH="$venv/bin:$PATH" run_python_recipe docs/python.md python-banks)" = "$(printf '%s\n' \
    'version 2, 3 banks' 'music: id 1, 12 entries' 'sound_effects: id 2, 240 entries' 'voices: id 3, 38 entries')" ]
[ "$(PATH="$venv/bin:$PATH" run_python_recipe README.md python-readme)" = "$(printf '%s\n' 'music 12' 'sound_effects 240' 'voices 38')" ]
[ "$(PATH="$venv/bin:$PATH" run_python_recipe docs/python.md python-pipe <examples/sample.big)" = \
    "$(printf '%s\n' "Header(signature=b'BIGB', version=2, bank_address=16, unknown=7)" '290 entries in all')" ]
[ "$(PATH="$venv/bin:$PATH" run_recipe docs/python.md python-cli)" = \
    "$(build/release/vantrel-list examples/sample.big; build/release/vantrel-list --json examples/sample.big)" ]
# The damaged tables of the corpus: each archive that vantrel-list lists the
# header of, and then fails, with its message on standard error.
folder=$(mktemp -d)
build/release/tests/vantrel-corpus "$folder/corpus"
mkdir "$folder/archives"
cp "$folder"/corpus/intact/*.big "$folder"/corpus/damaged/*.big "$folder/archives/"
expected=$(cd "$folder" && for archive in archives/*.big; do
    if ! listed=$("$OLDPWD/build/release/vantrel-list" "$archive" 2>said) && [[ $listed == BIGB* ]]; then
        said=$(<said)
        printf '%s: %s\n' "$archive" "${said#"vantrel-list: $archive: "}"
    fi
done)
found=$(cd "$folder" && PATH="$venv/bin:$PATH" run_python_recipe "$OLDPWD/docs/python.md" python-damaged)
[ "$(sed 's/ (table at [-0-9]*)$//' <<<"$found")" = "$expected" ]
[ "$(wc -l <<<"$found")" -ge 8 ]
rm -rf "$venv" "$folder"
unset VANTREL_LIBRARY
