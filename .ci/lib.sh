# What every step of .ci/run shares: sourced by .ci/run before each step,
# which runs in a shell of its own from the top of the checkout. A step names
# what it needs with the need_* functions below, which build it when this
# checkout has not built it yet in this run or an earlier one, so that any
# step runs alone on a fresh clone.

# The presets turn compiler warnings into errors when CI is set.
export CI=${CI:-true}
# The presets fix no number of jobs: as many build jobs and tests at once as
# the machine has processors, unless the environment says otherwise.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

# skip REASON: says that a check of this step is skipped, and why; the
# closing table shows it beside the step.
skip() {
    printf 'skipped: %s\n' "$*"
    printf '%s\n' "$*" >>"${CI_SKIPS:-/dev/null}"
}

# need_preset NAME: the workflow of the preset NAME (its build and its tests,
# or its package) has run to the end in this checkout.
need_preset() {
    local marker="build/.ci/$1"
    [ -e "$marker" ] && return 0
    # The release tests run the Wine check on the Windows build.
    [ "$1" != release ] || need_preset windows
    cmake --workflow --preset "$1"
    mkdir -p build/.ci && touch "$marker"
}

# need_configured NAME...: each preset has been configured (its
# compile_commands.json written), built or not.
need_configured() {
    local name
    for name in "$@"; do
        [ -f "build/$name/compile_commands.json" ] || cmake --preset "$name" >/dev/null
    done
}

# sample_listing: what the release build's console prints for the sample.
sample_listing() {
    need_preset release >&2
    echo examples/sample.big | build/release/vantrel
}

# need_debian: Debian's packages, built by dpkg-buildpackage in two clones of
# this checkout, in folders of different lengths and under umasks 022 and
# 027, as docs/packaging.md says. The first clone's packages are in
# build/ci-debian/one/, the second's in build/ci-debian/a-longer-folder/two/;
# each build's log is beside them.
debian_first=build/ci-debian/one
debian_second=build/ci-debian/a-longer-folder/two
need_debian() {
    [ -e build/.ci/debian ] && return 0
    rm -rf build/ci-debian
    mkdir -p "$debian_first" "$debian_second"
    git clone -q "$PWD" "$debian_first/vantrel"
    git clone -q "$PWD" "$debian_second/vantrel"
    # Both at once, each with half the jobs.
    local jobs=$(((CMAKE_BUILD_PARALLEL_LEVEL + 1) / 2)) status=0 first second
    (cd "$debian_first/vantrel" && umask 022 && DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$jobs} \
        run_recipe docs/packaging.md debian) >"$debian_first/log" 2>&1 &
    first=$!
    (cd "$debian_second/vantrel" && umask 027 && DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$jobs} \
        run_recipe docs/packaging.md debian) >"$debian_second/log" 2>&1 &
    second=$!
    wait "$first" || { tail -n 60 "$debian_first/log"; status=1; }
    wait "$second" || { tail -n 60 "$debian_second/log"; status=1; }
    [ "$status" -eq 0 ] || return 1
    mkdir -p build/.ci && touch build/.ci/debian
}

# recipe FILE NAME [LANGUAGE]: the block (shell, unless LANGUAGE says
# otherwise) that follows the line "<!-- ci: NAME -->" in the Markdown FILE,
# exactly as its readers see it there.
recipe() {
    local text
    text=$(awk -v marker="<!-- ci: $2 -->" -v fence="\`\`\`${3:-sh}" '
        $0 == marker { found = 1; next }
        found == 1 { if ($0 == fence) { found = 2; next } exit }
        found == 2 && $0 == "```" { exit }
        found == 2 { print }' "$1")
    if [ -z "$text" ]; then
        echo "$1: no ${3:-sh} block after <!-- ci: $2 -->" >&2
        return 1
    fi
    printf '%s\n' "$text"
}
# run_recipe FILE NAME...: runs those blocks one after the other in one shell,
# as a reader types them into one terminal, stopping at the first failing
# command.
run_recipe() {
    local file=$1 name script="" text
    shift
    for name in "$@"; do
        text=$(recipe "$file" "$name") || return 1
        script+=$text$'\n'
    done
    bash -euo pipefail -c "$script"
}
# run_python_recipe FILE NAME: runs that Python block as a program, with the
# python3 on the PATH.
run_python_recipe() {
    local script
    script=$(recipe "$1" "$2" python) || return 1
    python3 -c "$script"
}
# ends_with TEXT TAIL: TEXT, the output of some build steps and then a
# program's, ends with TAIL.
ends_with() { [ "${1: -${#2}}" = "$2" ]; }

# standard_modes: every entry of a listing whose lines start with the mode is
# a directory of 0755 or a file of 0644 or 0755, whatever the builder's umask.
standard_modes() {
    awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/ { print "unexpected mode: " $0; bad = 1 } END { exit bad }'
}
# contents DEB: the files and links of a Debian package, one a line, sorted.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort; }
# expected LISTING: the listing .ci/steps/LISTING.txt, with the directory of
# the libraries (its @LIB@) for this machine, sorted as contents sorts.
expected() {
    sed "s|@LIB@|usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)|" ".ci/steps/$1.txt" | sort
}

# python_tests PYTHON: the Python binding's tests, run by PYTHON over
# whatever vantrel it imports, beside the release build's vantrel-list.
python_tests() {
    need_preset release
    (cd tests/python && VANTREL_LIST=$PWD/../../build/release/vantrel-list \
        VANTREL_CORPUS=$PWD/../../build/release/tests/vantrel-corpus PYTHONDONTWRITEBYTECODE=1 \
        "$1" -m unittest test_api test_cli test_large)
}

# run_markdown FILE: every block of FILE that a "<!-- ci: NAME -->" line
# marks, in the order written, in one shell, as a reader would type them into
# one terminal: what an earlier block exports or defines stays for the later
# ones. A Python block runs as python3 would run it from that shell.
run_markdown() {
    local script
    script=$(awk '
        /^<!-- ci: [^ ]+ -->$/ { marked = 1; next }
        marked == 1 && /^```/ { language = substr($0, 4); marked = 2
            if (language == "python") print "python3 - <<'"'"'PYTHON'"'"'"
            next }
        marked == 1 { marked = 0; next }
        marked == 2 && $0 == "```" { if (language == "python") print "PYTHON"; marked = 0; next }
        marked == 2 { print }' "$1")
    bash -euo pipefail -c "$script"
}

# kib BYTES: BYTES in KiB, to the nearest, with a comma between thousands,
# as the docs write sizes.
kib() { echo $((($1 + 512) / 1024)) | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
# says FILE TEXT: the Markdown FILE says TEXT, wherever its lines break.
says() {
    tr '\n' ' ' <"$1" | tr -s ' ' | grep -qF -- "$2" || { echo "$1 does not say: $2" >&2; return 1; }
}

# count_word N: N as the docs write a count at the start of a sentence.
count_word() {
    local words=(No One Two Three Four Five Six Seven Eight Nine Ten Eleven Twelve)
    printf '%s' "${words[$1]:-$1}"
}
# table_row FILE START: the line of the Markdown FILE that starts with START.
table_row() { grep -F -- "$2" "$1" | head -n 1; }

# all_timed BUILD: every test of the build tree BUILD has a timeout of its own.
all_timed() {
    local untimed
    untimed=$(ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    if not any(p["name"] == "TIMEOUT" for p in test.get("properties", [])):
        print(test["name"])')
    [ -z "$untimed" ] || { printf '%s: a test without a timeout: %s\n' "$1" $untimed >&2; return 1; }
}
