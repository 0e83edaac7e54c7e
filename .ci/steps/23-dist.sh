# The downloads and their SHA256SUMS, gathered as the README says: every
# download the builds made, and nothing else.
need_preset package
need_preset windows
need_debian
cmake -DDEBIAN="$debian_first" -P packaging/Dist.cmake
run_recipe README.md verify
# The sums cover every download there, and nothing else is there.
[ "$(cut -d' ' -f3 build/dist/SHA256SUMS)" = "$(LC_ALL=C ls build/dist | grep -vx SHA256SUMS)" ]
made=$(( $(ls "$debian_first"/*.deb | grep -vc -- '-dbgsym_') + $(ls build/package/packages/*.tar.gz | wc -l) +
    $(ls build/windows/packages/*.zip | wc -l) + $(ls build/package/npm/*.tgz | wc -l) +
    $(ls build/package/wheel/*.whl | wc -l) ))
[ "$(wc -l <build/dist/SHA256SUMS)" -eq "$made" ]
