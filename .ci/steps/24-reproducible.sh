# Reproducible: two clones, on two file systems and under umasks 022 and 027,
# make the same downloads, as docs/reproducible.md checks it.
# The second clone goes to TMPDIR, or to /dev/shm, which must then be another
# kind of file system than the checkout's; no SOURCE_DATE_EPOCH, so the
# packages take the last commit's time.
mkdir -p build
scratch=$(mktemp -d -p "${TMPDIR:-/dev/shm}")
here=$(stat -f -c %T build)
there=$(stat -f -c %T "$scratch")
if [ "$here" = "$there" ]; then
    if [ -z "${TMPDIR:-}" ]; then
        echo "build/ and /dev/shm are both $here: no second file system" >&2
        exit 1
    fi
    echo "TMPDIR is on $here, as build/ is: the two clones are on one kind of file system"
fi
(umask 022 && unset SOURCE_DATE_EPOCH && TMPDIR=$scratch run_recipe docs/reproducible.md reproducible) \
    >"$scratch/log" 2>&1 || { cat "$scratch/log"; exit 1; }
sed -n 1,2p "$scratch/log"
[ "$(tail -n 1 "$scratch/log")" = identical ]
first=$(sed -n '1s/: [^:]*$//p' "$scratch/log")
echo "identical: $(LC_ALL=C ls "$first/vantrel/build/dist" | tr '\n' ' ')"
case $first in build/tmp.*) rm -rf "$first" ;; esac
rm -rf "$scratch"
