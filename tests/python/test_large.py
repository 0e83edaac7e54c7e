"""A sparse archive past 4 GiB, by path and by file object: positions and
sizes past 32 bits reach the library whole."""

import os
import tempfile
import unittest

from support import archive, vantrel_list

import vantrel

TABLE_AT = 2**31 - 100  # as far as a 32-bit bank address goes
SIZE = 5 * 2**30 + 16
BANKS = [(b"first", 1, 2, 3, 4, 5), (b"next", 9, 8, 7, 6, 5)]


class PastFourGiB(unittest.TestCase):
    def setUp(self) -> None:
        self.dir = tempfile.TemporaryDirectory(prefix="vantrel-python-")
        self.addCleanup(self.dir.cleanup)

    def sparse(self, count: int) -> str:
        """A file of SIZE bytes, a hole but for the header and the table at
        TABLE_AT."""
        data = archive(BANKS, bnk_addr=TABLE_AT, count=count)
        path = os.path.join(self.dir.name, "large.big")
        with open(path, "wb") as out:
            out.write(data[:16])
            out.seek(TABLE_AT)
            out.write(data[16:])
            out.truncate(SIZE)
        return path

    def sources(self, path: str):
        yield "path", path
        with open(path, "rb") as file:
            yield "file object", file
        with open(path, "rb", buffering=0) as file:
            yield "unbuffered file object", file

    def test_a_table_near_2_gib_in_a_5_gib_file(self) -> None:
        path = self.sparse(len(BANKS))
        listed = vantrel_list(path)
        self.assertEqual(listed.status, 0)
        for label, source in self.sources(path):
            with self.subTest(label), vantrel.open(source) as opened:
                self.assertEqual(opened.header.bank_address, TABLE_AT)
                self.assertEqual(
                    [(bank.name_bytes, bank.id, bank.entries, bank.index_offset, bank.index_size, bank.block_size) for bank in opened.banks],
                    BANKS,
                )
                self.assertEqual(opened.report(), listed.out)

    def test_a_count_the_rest_of_the_file_cannot_hold_fails_at_once(self) -> None:
        # Read as entries, the 3 GiB of zeros after the table would be 146
        # million banks with empty names; the count claims 2,000 million.
        path = self.sparse(2_000_000_000)
        for label, source in self.sources(path):
            with self.subTest(label):
                with self.assertRaises(vantrel.VantrelError) as caught:
                    vantrel.open(source)
                self.assertIs(caught.exception.code, vantrel.Status.TABLE_TRUNCATED)
                self.assertEqual(caught.exception.header.bank_address, TABLE_AT)


if __name__ == "__main__":
    unittest.main()
