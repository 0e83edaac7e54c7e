#!/usr/bin/env python3
"""Tries mutants of src/ the way a user would meet them, beside the unmutated program.

try_mutants.py MUTATE_PY CHECKOUT ID[,ID...] [--workers N] [--jobs J]

MUTATE_PY is the mutation tool (mutate.py); its numbering of CHECKOUT's committed sources is
used. For each mutant, a scratch clone gets the change and two builds of the program alone:
release (linked statically) and AddressSanitizer with UndefinedBehaviorSanitizer. Each runs
on inputs aimed at the faults a survivor may hide: large tables, names at and past 64 KiB
edges, far tables through a pipe, damaged and huge counts over sparse holes, read errors on
standard input, standard output on /dev/full, and address-space limits. Every run's
standard output and exit status are compared with the unmutated build's; a run that takes
more than 20 s counts as a hang. For 1,000,000 banks it also gives the time, the peak memory
and, at a terminal (through strace), the number of writes, as ratios to the unmutated
program's (the times interleaved with its runs). One line per mutant: `ID same` or `ID DIFFERS: input, ...`, then the figures.
"""
import argparse
import os
import pty
import resource
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from archives import BankSpec, archive

SANITIZE_FLAGS = "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"


def bank(name, fields=(1, 2, 3, 4, 5)):
    return BankSpec(name, *fields)


def numbered(count, shortest, longest, start=0):
    out = []
    for i in range(start, start + count):
        length = shortest + i % (longest - shortest + 1)
        name = str(i).encode()[:length].ljust(length, bytes([97 + i % 26]))
        out.append(bank(name, (i, -i, 7 * i, i % 13, 3 * i)))
    return out


def at_block_edge(left, next_length, across):
    """Names that leave `left` bytes of the first 64 KiB name block, then one of next_length."""
    banks, stored, size = [], 0, 0
    while stored < 65536 - left:
        length = min(50, 65536 - left - stored - 1)
        banks.append(bank(b"f" * length))
        stored += length + 1
        size += length + 22
    gap = 2 * 65536 - 6 - 20 - size if across else 0
    return archive(banks + [bank(b"E" * next_length)] + numbered(3000, 40, 60), gap=gap, gap_byte=b"\xaa")


def cases():
    """(label, files {name: bytes or ('sparse', size, [(offset, bytes)])}, stdin, options)."""
    two = [bank(b"first"), bank(b"next", (9, 8, 7, 6, 5))]
    whole = archive(two)
    mixed = numbered(100000, 0, 80)
    big = archive(mixed)
    far = archive(numbered(3000, 60, 70), gap=200000, gap_byte=b"\xaa")
    huge_name = archive([bank(b"n" * 100000), bank(b"m" * 70000), bank(b"after")], gap=60000, gap_byte=b"\xaa")
    a = "a.big\n"
    out = [
        ("sample", {"a.big": archive([bank(b"music", (1, 12, 128, 96, 2048)),
                                       bank(b"sound_effects", (2, 240, 224, 1920, 4096))],
                                      version=2, unknown=7)}, a, {}),
        ("empty_table", {"a.big": archive([])}, a, {}),
        ("count_negative", {"a.big": archive(two, count=-3)}, a, {}),
        ("count_most_negative", {"a.big": archive(two, count=-2**31)}, a, {}),
        ("header_extremes", {"a.big": archive(two, version=-2**31, unknown=2**31 - 1)}, a, {}),
        ("numbers_of_every_length", {"a.big": archive(
            [bank(b"n", (10**k - 1, -10**k, 10**k, -(10**k - 1), k)) for k in range(1, 10)] +
            [bank(b"m", (-2**31, 2**31 - 1, -2**31 + 1, 0, -1))])}, a, {}),
        ("hundred_thousand_mixed_names", {"a.big": big}, a, {}),
        ("names_of_50", {"a.big": archive(numbered(3000, 50, 50))}, a, {}),
        ("names_past_64_kib", {"a.big": huge_name}, a, {}),
        ("far_table", {"a.big": far}, a, {}),
        ("far_table_through_a_pipe", {"a.big": ("fifo", far)}, a, {}),
        ("cut_far_table_through_a_pipe", {"a.big": ("fifo", far[:-5])}, a, {}),
        ("mixed_through_a_pipe", {"a.big": ("fifo", big)}, a, {}),
        ("listing_to_dev_full", {"a.big": big}, a, {"stdout": "/dev/full"}),
        ("short_listing_to_dev_full", {"a.big": whole}, a, {"stdout": "/dev/full"}),
        ("modest_memory", {"a.big": archive(numbered(200000, 12, 12) +
                                            [bank(b"", (i, i, i, 0, 1)) for i in range(100000)])},
         a, {"limit_mib": 64}),
        ("too_large_for_memory", {"a.big": archive([bank(b"bank")] * 600000)}, a,
         {"limit_mib": 40}),
        ("count_huge_over_a_hole", {"a.big": ("sparse", 256 << 20, [
            (0, archive(two, bnk_addr=100000)[:16]), (100000, archive(two, count=2**31 - 1)[16:])])},
         a, {"limit_mib": 128}),
        ("count_of_the_file_at_2_gb", {"a.big": ("sparse", 2000000057, [
            (0, archive(two, bnk_addr=2000000000)[:16]),
            (2000000000, archive(two, count=90000000)[16:])])}, a, {"limit_mib": 128}),
        ("table_past_2_gib", {"a.big": ("sparse", 3 << 30, [
            (0, archive(two, bnk_addr=2147000000)[:16]), (2147000000, archive(two)[16:])])}, a, {}),
        ("read_error_in_typed_line", {"a.big": whole, "a": whole}, ("pty-error", b"a.big"), {}),
        ("read_error_at_once", {"a.big": whole}, ("pty-error", b""), {}),
        ("no_input", {"a.big": whole}, "", {}),
        ("long_input_line", {"abcdefghijklmnopqrstuvwx.big": whole},
         "abcdefghijklmnopqrstuvwx.big" + "z" * 100000, {}),
        ("name_of_29", {"abcdefghijklmnopqrstuvwxy.big": whole}, "abcdefghijklmnopqrstuvwxy.big\n",
         {}),
        ("directory", {"d/": b""}, "d\n", {}),
        ("short_file", {"a.big": whole[:15]}, a, {}),
        ("wrong_signature", {"a.big": archive(two, signature=b"BIGb")}, a, {}),
        ("address_far_past_end", {"a.big": archive(two, bnk_addr=2**31 - 1)}, a, {}),
        ("address_negative", {"a.big": archive(two, bnk_addr=-1)}, a, {}),
    ]
    for cut in (18, 22, 49, 52, len(whole) - 1):
        out.append(("cut_at_%d" % cut, {"a.big": whole[:cut]}, a, {}))
    for count in (3, 2**31 - 1):
        out.append(("count_%d" % count, {"a.big": archive(two, count=count) + b"g" * 100}, a, {}))
    for left in (0, 1, 2, 49, 50, 51, 52):
        for nxt in sorted({max(left - 1, 0), left}):
            for across in (False, True):
                out.append(("edge_%d_%d%s" % (left, nxt, "_across" if across else ""),
                            {"a.big": at_block_edge(left, nxt, across)}, a, {}))
    return out


def serve_fifo(path, data):
    try:
        with open(path, "wb") as f:
            f.write(data)
    except OSError:
        pass


def run(program, case, sanitize):
    """(stdout, status) of one run."""
    label, files, typed, opts = case
    folder = tempfile.mkdtemp(prefix="try-")
    threads = []
    try:
        for name, data in files.items():
            path = os.path.join(folder, name)
            if name.endswith("/"):
                os.mkdir(path)
            elif isinstance(data, tuple) and data[0] == "sparse":
                with open(path, "wb") as f:
                    for offset, chunk in data[2]:
                        f.seek(offset)
                        f.write(chunk)
                    f.truncate(data[1])
            elif isinstance(data, tuple) and data[0] == "fifo":
                os.mkfifo(path)
                threads.append(threading.Thread(target=serve_fifo, args=(path, data[1])))
            else:
                with open(path, "wb") as f:
                    f.write(data)
        env = dict(os.environ)
        limit = opts.get("limit_mib")
        if limit and sanitize:
            env["ASAN_OPTIONS"] = "max_allocation_size_mb=%d" % (limit // 2)

        def child_setup():
            if limit and not sanitize:
                resource.setrlimit(resource.RLIMIT_AS, (limit << 20, limit << 20))

        terminal = None
        if isinstance(typed, tuple):  # a terminal whose other side closes after typed[1]
            terminal, user = pty.openpty()
            os.write(user, typed[1])
            os.close(user)
            stdin = terminal
        else:
            stdin = subprocess.PIPE
        stdout = open(opts["stdout"], "wb") if "stdout" in opts else subprocess.PIPE
        for t in threads:
            t.start()
        p = subprocess.Popen([program], cwd=folder, stdin=stdin, stdout=stdout,
                             stderr=subprocess.DEVNULL, env=env, preexec_fn=child_setup)
        try:
            out, _ = p.communicate(None if terminal else typed.encode(), timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()
            out, _ = p.communicate()
            return ("HANG", -1)
        if terminal is not None:
            os.close(terminal)
        if stdout is not subprocess.PIPE:
            stdout.close()
        for t in threads:
            t.join(5)
        return out, p.returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)


MILLION = None


def million_case():
    global MILLION
    if MILLION is None:
        MILLION = ("million", {"a.big": archive(numbered(1000000, 12, 12))}, "a.big\n", {})
    return MILLION


def timed(program, folder, typed):
    """Wall seconds and peak resident KiB of one run, through GNU time, which reports a process
    it started itself (a child of this large one would count the pages it had before exec)."""
    start = time.monotonic()
    run = subprocess.run(["/usr/bin/time", "-f", "%M", program], cwd=folder,
                         input=typed.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.monotonic() - start, int(run.stderr.split()[-1])


def figures(program, oracle, rounds=5):
    """For 1,000,000 banks: the ratios of program's median wall time (runs interleaved with
    the oracle's, so that the machine's load falls on both alike) and of its peak memory to the
    oracle's, and its number of writes to a terminal."""
    label, files, typed, _ = million_case()
    folder = tempfile.mkdtemp(prefix="try-")
    try:
        with open(os.path.join(folder, "a.big"), "wb") as f:
            f.write(files["a.big"])
        runs = {program: [], oracle: []}
        for _ in range(rounds):
            for which in (program, oracle):
                runs[which].append(timed(which, folder, typed))
        cpu = {k: sorted(c for c, _ in v)[rounds // 2] for k, v in runs.items()}
        peak = {k: max(m for _, m in v) for k, v in runs.items()}
        trace = os.path.join(folder, "trace")
        master, slave = pty.openpty()
        drain = threading.Thread(target=_drain, args=(master,))
        drain.start()
        subprocess.run(["strace", "-f", "-e", "trace=write", "-o", trace, program], cwd=folder,
                       input=typed.encode(), stdout=slave, stderr=subprocess.DEVNULL)
        os.close(slave)
        drain.join(30)
        os.close(master)
        with open(trace) as f:
            writes = sum(1 for line in f if "write(1," in line)
        return cpu[program] / max(cpu[oracle], 0.001), peak[program] / peak[oracle], writes
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def _drain(fd):
    try:
        while os.read(fd, 1 << 16):
            pass
    except OSError:
        pass


class Worker:
    def __init__(self, checkout, folder, jobs):
        self.src, self.jobs = folder, str(jobs)
        subprocess.run(["git", "clone", "-q", "--no-hardlinks", checkout, folder], check=True)
        self.builds = {}
        for kind, flags in (("release", ["-DCMAKE_BUILD_TYPE=Release", "-DVANTREL_STATIC=ON"]),
                            ("sanitize", ["-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                                          "-DCMAKE_CXX_FLAGS=" + SANITIZE_FLAGS])):
            build = os.path.join(folder, "build", kind)
            subprocess.run(["cmake", "-S", folder, "-B", build, "-DBUILD_TESTING=OFF"] + flags,
                           check=True, stdout=subprocess.DEVNULL)
            self.builds[kind] = build

    def build(self):
        for build in self.builds.values():
            if subprocess.run(["cmake", "--build", build, "-j", self.jobs, "--target", "vantrel"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
                return False
        return True

    def program(self, kind):
        return os.path.join(self.builds[kind], "vantrel")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("mutate_py")
    ap.add_argument("checkout")
    ap.add_argument("ids")
    ap.add_argument("--workers", type=int, default=2)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--rounds", type=int, default=5, help="timed runs of each, interleaved")
    ap.add_argument("--figures-only", action="store_true", help="skip the inputs")
    a = ap.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(a.mutate_py)))
    import mutate  # noqa: E402  (the tool's own numbering)
    checkout = os.path.abspath(a.checkout)
    sources = mutate.committed_sources(checkout)
    by_id = {m.id: m for m in mutate.mutants_of(sources)}
    wanted = [by_id[int(x)] for x in a.ids.split(",")]
    root = tempfile.mkdtemp(prefix="try-mutants-")
    try:
        oracle = Worker(checkout, os.path.join(root, "oracle"), a.jobs)
        assert oracle.build()
        all_cases = [] if a.figures_only else cases()
        expected = {k: [run(oracle.program(k), c, k == "sanitize") for c in all_cases]
                    for k in oracle.builds}
        base = figures(oracle.program("release"), oracle.program("release"))
        print("unmutated, 1,000,000 banks: %d writes at a terminal" % base[2], flush=True)
        workers = [Worker(checkout, os.path.join(root, "w%d" % i), a.jobs)
                   for i in range(a.workers)]
        lock = threading.Lock()
        todo = list(wanted)

        def drain(worker):
            while True:
                with lock:
                    if not todo:
                        return
                    m = todo.pop(0)
                path = os.path.join(worker.src, m.path)
                with open(path, "w") as f:
                    f.write(m.apply(sources[m.path]))
                try:
                    if not worker.build():
                        line = "%d does not build" % m.id
                    else:
                        differs = []
                        for kind in worker.builds:
                            for c, want in zip(all_cases, expected[kind]):
                                got = run(worker.program(kind), c, kind == "sanitize")
                                if got != want:
                                    differs.append("%s/%s (status %s, was %s)"
                                                   % (kind, c[0], got[1], want[1]))
                        cpu, peak, writes = figures(worker.program("release"),
                                                    oracle.program("release"), a.rounds)
                        line = "%d %s; time x%.2f, memory x%.2f, terminal writes x%.2f  | %s" % (
                            m.id, "DIFFERS: " + ", ".join(differs) if differs else "same",
                            cpu, peak, writes / max(base[2], 1), m)
                finally:
                    with open(path, "w") as f:
                        f.write(sources[m.path])
                with lock:
                    print(line, flush=True)

        threads = [threading.Thread(target=drain, args=(w,)) for w in workers]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
