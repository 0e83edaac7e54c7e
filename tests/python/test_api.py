"""The binding's API: every kind of source, every error code, the records
against the console's report, and the records after close()."""

import dataclasses
import io
import json
import mmap
import os
import pathlib
import pickle
import subprocess
import sys
import tempfile
import threading
import unittest

from support import SAMPLE, SAMPLE_BANKS, Corpus, archive, vantrel_list

import vantrel

corpus = None  # the module's archives, made by setUpModule


def setUpModule() -> None:
    global corpus
    corpus = Corpus()


def tearDownModule() -> None:
    corpus.remove()


def expected_report(header: vantrel.Header, banks) -> bytes:
    """The console's report written out the plain way from the records."""
    text = b"%s\t\t\t\tVersion: %d\nBank Address: %d\t\tUnknown: %d\n" % (
        header.signature,
        header.version,
        header.bank_address,
        header.unknown,
    )
    text += b"\nRETURNING FROM FUNCTION\n"
    for bank in banks:
        text += (
            b"\nBank Information:\n\nBank Name: %s\nBank ID: %d\tNumEntries: %d\n"
            b"Index Offset: %d\nBlock Size: %d\n"
            % (bank.name_bytes, bank.id, bank.entries, bank.index_offset, bank.block_size)
        )
    return text


def records(opened: vantrel.Archive):
    return opened.header, list(opened.banks)


class Trickle(io.RawIOBase):
    """A pipe's end that hands out at most `most` bytes a read, and cannot
    seek."""

    def __init__(self, data: bytes, most: int) -> None:
        self.data = data
        self.at = 0
        self.most = most

    def readable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:
        piece = self.data[self.at : self.at + min(self.most, len(buffer))]
        buffer[: len(piece)] = piece
        self.at += len(piece)
        return len(piece)


class ReadOnly:
    """A file object with read() alone: no readinto, no seek."""

    def __init__(self, data: bytes) -> None:
        self.stream = io.BytesIO(data)

    def read(self, size: int = -1) -> bytes:
        return self.stream.read(min(size, 3))


def pipe_reader(data: bytes, buffering: int = -1):
    """The reading end of a real pipe, fed by a thread."""
    read_end, write_end = os.pipe()

    def feed() -> None:
        with os.fdopen(write_end, "wb") as out:
            for at in range(0, len(data), 7):
                out.write(data[at : at + 7])
                out.flush()

    threading.Thread(target=feed, daemon=True).start()
    return os.fdopen(read_end, "rb", buffering=buffering)


class Sources(unittest.TestCase):
    """Every kind of source gives the records the file gives."""

    def check(self, label: str, make, data: bytes) -> None:
        path = corpus.file("source.big", data)
        with vantrel.open(path) as by_path:
            wanted = records(by_path) + (by_path.report(),)
        with self.subTest(label):
            source = make(path, data)
            try:
                with vantrel.open(source) as opened:
                    self.assertEqual(records(opened) + (opened.report(),), wanted)
            finally:
                if hasattr(source, "close") and not isinstance(source, mmap.mmap):
                    source.close()

    def test_every_source_lists_what_the_file_lists(self) -> None:
        class Named(os.PathLike):
            def __init__(self, path):
                self.path = path

            def __fspath__(self):
                return os.fsencode(self.path)

        def mapped(path, _data):
            with open(path, "rb") as file:
                return mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)

        def after_a_prefix(_path, data):
            stream = io.BytesIO(b"0123456789" + data + b"trailing")
            stream.seek(10)
            return stream

        def every_other_byte(_path, data):
            # Not contiguous: each byte stands twice, and the view takes one.
            return memoryview(bytes(byte for byte in data for _ in range(2)))[::2]

        def non_blocking_pipe(_path, data):
            reader = pipe_reader(data, buffering=0)
            os.set_blocking(reader.fileno(), False)
            return reader

        kinds = [
            ("str path", lambda path, _: path),
            ("pathlib path", lambda path, _: pathlib.Path(path)),
            ("PathLike giving bytes", lambda path, _: Named(path)),
            ("bytes", lambda _, data: data),
            ("bytearray", lambda _, data: bytearray(data)),
            ("memoryview", lambda _, data: memoryview(data)),
            ("memoryview of every other byte", every_other_byte),
            ("mmap", mapped),
            ("file opened rb", lambda path, _: open(path, "rb")),
            ("unbuffered file", lambda path, _: open(path, "rb", buffering=0)),
            ("BytesIO", lambda _, data: io.BytesIO(data)),
            ("file object standing after a prefix", after_a_prefix),
            ("pipe", lambda _, data: pipe_reader(data)),
            ("non-blocking pipe", non_blocking_pipe),
            ("pipe handing out 1 byte a read", lambda _, data: Trickle(data, 1)),
            ("pipe handing out 5 bytes a read", lambda _, data: Trickle(data, 5)),
            ("file object with read() alone", lambda _, data: ReadOnly(data)),
        ]
        # The sample; a table far past the header and longer than a read of
        # the library's; a table that starts inside the header.
        many = [(b"bank%05d" % n, n, n + 1, n + 2, n + 3, n + 4) for n in range(5000)]
        archives = [
            ("sample", SAMPLE),
            ("5000 banks after a gap", archive(many, gap=b"\xaa" * 70000)),
            ("table inside the header", archive(address=12) + b"\0" * 8),
        ]
        for name, data in archives:
            for label, make in kinds:
                self.check("%s from %s" % (name, label), make, data)

    def test_a_text_file_or_another_object_is_refused(self) -> None:
        path = corpus.file("sample.big", SAMPLE)
        with open(path, "r", encoding="latin-1") as text:
            with self.assertRaises(TypeError):
                vantrel.open(text)
        for wrong in (None, 17, ["sample.big"]):
            with self.subTest(wrong=wrong), self.assertRaises(TypeError):
                vantrel.open(wrong)

    def test_a_name_that_no_file_can_have_is_not_cut(self) -> None:
        # "sample.big\0.txt" must not open sample.big.
        path = corpus.file("sample.big", SAMPLE)
        with self.assertRaises(vantrel.VantrelError) as caught:
            vantrel.open(path + "\0.txt")
        self.assertEqual(caught.exception.code, vantrel.Status.OPEN)


class FailingFile(io.RawIOBase):
    def __init__(self, data: bytes, fail_at: int, error: BaseException) -> None:
        self.stream = io.BytesIO(data)
        self.fail_at = fail_at
        self.error = error

    def readable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return True

    def seek(self, offset: int, whence: int = 0) -> int:
        return self.stream.seek(offset, whence)

    def tell(self) -> int:
        return self.stream.tell()

    def readinto(self, buffer) -> int:
        if self.stream.tell() >= self.fail_at:
            raise self.error
        return self.stream.readinto(buffer)


class Errors(unittest.TestCase):
    """Each code, with the console's message and, when the table failed, the
    header."""

    def test_every_code_with_its_message_and_header(self) -> None:
        damaged = corpus.paths("damaged")
        # Each with the system's reason that vantrel-list adds, where the
        # system gave one.
        cases = [
            (os.path.join(corpus.dir, "missing.big"), vantrel.Status.OPEN, False, "No such file or directory"),
            # A directory opens, and cannot be read.
            (corpus.dir, vantrel.Status.IO, False, "Is a directory"),
            (damaged["header_short_15"], vantrel.Status.IO, False, None),
            (damaged["signature_lower_case"], vantrel.Status.NOT_BIGB, False, None),
            (damaged["address_negative"], vantrel.Status.BAD_TABLE_ADDRESS, True, None),
            (damaged["count_promises_one_more"], vantrel.Status.TABLE_TRUNCATED, True, None),
        ]
        for path, code, has_header, reason in cases:
            console = vantrel_list(path)
            listed = json.loads(vantrel_list("--json", path).out)
            with self.subTest(os.path.basename(path)):
                with self.assertRaises(vantrel.VantrelError) as caught:
                    vantrel.open(path)
                error = caught.exception
                self.assertIs(error.code, code)
                self.assertEqual(error.code, code.value)
                # The console's message, word for word, is vantrel-list's on
                # standard error, and its code and message those of its
                # error object.
                because = "" if reason is None else " (%s)" % reason
                self.assertEqual(console.err, ("vantrel-list: %s: %s%s\n" % (path, error.message, because)).encode())
                self.assertEqual(str(error), error.message)
                self.assertEqual(
                    (listed["code"], listed["error"], listed.get("reason")), (code.value, error.message, reason)
                )
                if has_header:
                    with open(path, "rb") as file:
                        start = file.read(16)
                    self.assertEqual(error.header, vantrel.open_header(path).header)
                    self.assertEqual(error.header.signature, start[:4])
                    # The header's lines alone on standard output, and its
                    # fields in the error object.
                    fields = (error.header.version, error.header.bank_address, error.header.unknown)
                    self.assertEqual(console.out, b"BIGB\t\t\t\tVersion: %d\nBank Address: %d\t\tUnknown: %d\n" % fields)
                    self.assertEqual(
                        (listed["signature"], listed["version"], listed["bank_address"], listed["unknown"]),
                        (error.header.signature.decode(), *fields),
                    )
                else:
                    self.assertIsNone(error.header)
                    self.assertEqual(console.out, b"")
                    self.assertNotIn("signature", listed)
                self.assertEqual(pickle.loads(pickle.dumps(error)).header, error.header)

    def test_out_of_memory_in_a_limited_address_space(self) -> None:
        # 2,000,000 empty names: an undamaged table that needs some 90 MB
        # to hold, read by a process allowed 60 MB more than it has.
        path = corpus.file("large_table.big", archive([(b"", 1, 2, 3, 4, 5)] * 2000000))
        script = (
            "import resource, vantrel\n"
            "with open('/proc/self/statm') as f: size = int(f.read().split()[0]) * resource.getpagesize()\n"
            "resource.setrlimit(resource.RLIMIT_AS, (size + (60 << 20),) * 2)\n"
            "try:\n"
            "    vantrel.open(%r)\n"
            "except vantrel.VantrelError as error:\n"
            "    print(error.code.value, error.message, error.header.bank_address, sep='|')\n" % path
        )
        done = subprocess.run([sys.executable, "-c", script], stdout=subprocess.PIPE, check=True)
        self.assertEqual(done.stdout, b"out_of_memory|Error: Out of memory|16\n")

    def test_a_call_the_archive_is_not_ready_for_is_argument(self) -> None:
        opened = vantrel.open_header(SAMPLE)
        for call in (opened.report, lambda: opened.json("x")):
            with self.assertRaises(vantrel.VantrelError) as caught:
                call()
            self.assertIs(caught.exception.code, vantrel.Status.ARGUMENT)
            self.assertEqual(caught.exception.message, "Error: Invalid argument")
        opened.close()
        with self.assertRaises(vantrel.VantrelError) as caught:
            opened.read_banks()
        self.assertIs(caught.exception.code, vantrel.Status.ARGUMENT)

    def test_the_codes_are_the_librarys(self) -> None:
        # Every code the library can give has a member; the message comes
        # with it.
        from vantrel import _library

        names = {_library.status_name(value) for value in range(64)} - {"ok"}
        self.assertEqual(names, {status.value for status in vantrel.Status})

    def test_what_a_file_object_raises(self) -> None:
        # The table stands past the library's first read.
        data = archive(SAMPLE_BANKS, gap=b"\xaa" * 70000)
        table_at = 70016
        with self.assertRaises(vantrel.VantrelError) as caught:
            vantrel.open(FailingFile(data, table_at, OSError(5, "Input/output error")))
        self.assertIs(caught.exception.code, vantrel.Status.IO)
        self.assertEqual(caught.exception.message, "IO Error")
        self.assertEqual(caught.exception.header, vantrel.Header(b"BIGB", 1, table_at, 0))
        self.assertIsInstance(caught.exception.__cause__, OSError)
        with self.assertRaises(vantrel.VantrelError) as caught:
            vantrel.open(FailingFile(data, 0, OSError(5, "Input/output error")))
        self.assertIs(caught.exception.code, vantrel.Status.IO)
        self.assertIsNone(caught.exception.header)
        # Ctrl-C while the library reads is Ctrl-C.
        with self.assertRaises(KeyboardInterrupt):
            vantrel.open(FailingFile(data, table_at, KeyboardInterrupt()))


class Records(unittest.TestCase):
    """The records against the console's report and its JSON."""

    def check_archive(self, path: str) -> None:
        with vantrel.open(path) as opened:
            header, banks = records(opened)
            report = opened.report()
            line = opened.json(path)
        console = vantrel_list(path)
        self.assertEqual(console.status, 0)
        self.assertEqual(report, console.out)
        self.assertEqual(expected_report(header, banks), console.out)
        listed = vantrel_list("--json", path)
        self.assertEqual(line.encode(), listed.out)
        parsed = json.loads(line)
        self.assertEqual(len(parsed["banks"]), len(banks))
        for bank, shown in zip(banks, parsed["banks"]):
            self.assertEqual(bank.name, shown["name"])
            stored = bytes.fromhex(shown["name_hex"]) if "name_hex" in shown else shown["name"].encode()
            self.assertEqual(bank.name_bytes, stored)
            self.assertEqual(
                (bank.id, bank.entries, bank.index_offset, bank.index_size, bank.block_size),
                tuple(shown[key] for key in ("id", "entries", "index_offset", "index_size", "block_size")),
            )
        self.assertEqual(
            (header.version, header.bank_address, header.unknown),
            (parsed["version"], parsed["bank_address"], parsed["unknown"]),
        )

    def test_the_corpus(self) -> None:
        for name, path in corpus.paths("intact").items():
            with self.subTest(name):
                self.check_archive(path)

    def test_the_hostile_names(self) -> None:
        self.check_archive(corpus.names)
        with vantrel.open(corpus.names) as opened:
            names = [bank.name_bytes for bank in opened.banks]
        # Kept as stored, at most 50 bytes: a name cut inside a character
        # keeps its first byte, which the str shows as U+FFFD.
        self.assertIn(b"\x1b[31mRED\x07\rOVER", names)
        self.assertIn(b"a" * 49 + b"\xc3", names)
        self.assertTrue(all(len(name) <= 50 for name in names))

    def test_each_byte_that_is_not_utf8_is_one_replacement(self) -> None:
        cases = [
            (b"ok", "ok"),
            (b"caf\xc3\xa9", "caf\xe9"),
            (b"cut\xe2\x80", "cut\ufffd\ufffd"),
            (b"\xf0\x9f\x98A", "\ufffd\ufffd\ufffdA"),
            (b"\xc0\x80", "\ufffd\ufffd"),
            (b"\xed\xa0\x80", "\ufffd\ufffd\ufffd"),
            (b"\xf4\x90\x80\x80", "\ufffd" * 4),
            (b"\xff\xe2\x82\xac", "\ufffd\u20ac"),
        ]
        data = archive([(stored, 0, 0, 0, 0, 0) for stored, _ in cases])
        with vantrel.open(data) as opened:
            self.assertEqual([bank.name for bank in opened.banks], [shown for _, shown in cases])
            parsed = json.loads(opened.json("x"))
        self.assertEqual([bank["name"] for bank in parsed["banks"]], [shown for _, shown in cases])

    def test_where_each_entry_stands_and_the_csv(self) -> None:
        banks = [(b"a" * 70, 1, 2, 3, 4, 5), (b"", 6, 7, 8, 9, 10), (b"=x,\xff", -1, 0, 0, 0, 0)]
        data = archive(banks, gap=b"\0" * 5)
        rows = (
            "f.big,0," + "a" * 50 + ",,1,2,3,4,5\r\n"
            "f.big,1,,,6,7,8,9,10\r\n"
            "f.big,2,\"'=x,\ufffd\",3d782cff,-1,0,0,0,0\r\n"
        )
        with vantrel.open(data) as opened:
            at = 16 + 5 + 4
            for bank, (name, *_) in zip(opened.banks, banks):
                self.assertEqual((bank.offset, bank.stored_name_size), (at, len(name)))
                self.assertEqual(data[at : at + len(name) + 1], name + b"\0")
                at += len(name) + 22
            header = "file,bank,name,name_hex,id,entries,index_offset,index_size,block_size\r\n"
            self.assertEqual(opened.csv("f.big"), header + rows)
            self.assertEqual(opened.csv(b"f.big", header=False), rows)

    def test_a_failed_table_gives_the_consoles_json(self) -> None:
        path = corpus.paths("damaged")["address_at_end_of_file"]
        opened = vantrel.open_header(path)
        with self.assertRaises(vantrel.VantrelError):
            opened.read_banks()
        self.assertEqual(opened.json(path).encode(), vantrel_list("--json", path).out)
        self.assertEqual(len(opened.banks), 0)
        opened.close()


class Table(unittest.TestCase):
    """The banks as a sequence, open_header, and the records after close()."""

    many = [(b"bank%05d" % n, n, -n, n * 3, 7, 9) for n in range(10000)]

    def test_a_sequence_of_frozen_dataclasses(self) -> None:
        with vantrel.open(archive(self.many)) as opened:
            banks = opened.banks
            self.assertEqual(len(banks), 10000)
            self.assertEqual(banks[0].name, "bank00000")
            self.assertEqual(banks[-1].id, 9999)
            self.assertEqual(banks[4095:4098], [banks[4095], banks[4096], banks[4097]])
            self.assertEqual([bank.id for bank in banks[9990::3]], [9990, 9993, 9996, 9999])
            self.assertEqual([bank.id for bank in banks[::-2500]], [9999, 7499, 4999, 2499])
            self.assertEqual(banks[10:5], [])
            self.assertEqual([bank.id for bank in banks], list(range(10000)))
            self.assertEqual(sum(1 for _ in reversed(banks)), 10000)
            self.assertIn(banks[5000], banks)
            for wrong in (10000, -10001):
                with self.assertRaises(IndexError):
                    banks[wrong]
            with self.assertRaises(TypeError):
                banks["0"]
            bank = banks[1]
        self.assertEqual(
            bank, vantrel.Bank("bank00001", b"bank00001", 1, -1, 3, 7, 9, 51, 9)
        )
        self.assertTrue(dataclasses.is_dataclass(bank))
        with self.assertRaises(dataclasses.FrozenInstanceError):
            bank.entries = 5
        self.assertEqual(dataclasses.replace(bank, id=2).id, 2)
        self.assertEqual(pickle.loads(pickle.dumps(bank)), bank)
        self.assertEqual(dataclasses.asdict(bank)["name_bytes"], b"bank00001")

    def test_records_after_close_from_every_source(self) -> None:
        data = archive(self.many)
        path = corpus.file("many.big", data)
        with open(path, "rb") as file:
            mapped = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
        buffer = bytearray(data)

        def open_files() -> int:
            return len(os.listdir("/proc/self/fd"))

        def resize() -> None:
            buffer.append(0)
            del buffer[-1]

        files_before = open_files()
        # Each source, and what shows that it was let go of once the table
        # was read, while the archive is still open and the banks held.
        sources = [
            ("path", path, lambda: self.assertEqual(open_files(), files_before)),
            ("bytes", data, None),
            ("bytearray", buffer, resize),
            ("mmap", mapped, mapped.close),
            ("file object", io.BytesIO(data), None),
            ("pipe", Trickle(data, 100), None),
        ]
        for label, source, let_go in sources:
            with self.subTest(label):
                with vantrel.open(source) as opened:
                    if let_go is not None:
                        let_go()
                    before = opened.banks[3]
                    banks = opened.banks
                    self.assertEqual(opened.report().count(b"Bank Information:"), 10000)
                self.assertTrue(opened.closed)
                # Made before close, made after, and by the archive's own
                # .banks after close.
                self.assertEqual(before.name, "bank00003")
                self.assertEqual([bank.id for bank in banks], list(range(10000)))
                self.assertEqual(opened.banks[9999].name_bytes, b"bank09999")
                self.assertEqual(opened.header.bank_address, 16)
                del opened, banks

    def test_open_header_reads_the_table_later(self) -> None:
        opened = vantrel.open_header(SAMPLE)
        self.assertEqual(opened.header, vantrel.Header(b"BIGB", 2, 16, 7))
        self.assertEqual(len(opened.banks), 0)
        opened.read_banks()
        opened.read_banks()
        self.assertEqual([bank.name_bytes for bank in opened.banks], [bank[0] for bank in SAMPLE_BANKS])
        opened.close()
        opened.close()
        # A damaged table: the header, no banks, and the same error again.
        damaged = vantrel.open_header(archive(SAMPLE_BANKS, count=4))
        for _ in range(2):
            with self.assertRaises(vantrel.VantrelError) as caught:
                damaged.read_banks()
            self.assertIs(caught.exception.code, vantrel.Status.TABLE_TRUNCATED)
            self.assertEqual(caught.exception.header, damaged.header)
        self.assertEqual(len(damaged.banks), 0)


class Loading(unittest.TestCase):
    def test_no_library_is_an_import_error_that_says_what_to_install(self) -> None:
        with tempfile.NamedTemporaryFile(suffix=".so") as fake:
            done = subprocess.run(
                [sys.executable, "-c", "import vantrel"],
                env=dict(os.environ, VANTREL_LIBRARY=fake.name),
                stderr=subprocess.PIPE,
            )
        self.assertNotEqual(done.returncode, 0)
        last = done.stderr.decode().strip().splitlines()[-1]
        self.assertTrue(last.startswith("ImportError: vantrel: cannot load the Vantrel library"), last)
        self.assertIn("install libvantrel1", last)


if __name__ == "__main__":
    unittest.main()
