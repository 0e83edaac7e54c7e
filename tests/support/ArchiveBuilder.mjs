// The one builder of archives for the JavaScript tests and benchmarks (the
// npm package's, the page's and the consumer project's): headers, bank
// tables, whole archives, and files that hold gigabytes but take almost no
// disk, their parts written at their positions with holes between.
import { closeSync, ftruncateSync, openSync, writeSync } from 'node:fs';

// A stored 32-bit integer's four bytes, little-endian (a bank count, say).
export function int32(value) {
  const bytes = Buffer.alloc(4);
  bytes.writeInt32LE(value | 0);
  return bytes;
}

// The 16 header bytes of an archive whose bank table is at bankAddress.
export function header(bankAddress) {
  return Buffer.concat([Buffer.from('BIGB', 'latin1'), int32(1), int32(bankAddress), int32(0)]);
}

// count names: prefix and the place, from 0.
export const names = (count, prefix = 'bank_') => Array.from({ length: count }, (_, index) => `${prefix}${index}`);

// A bank table's bytes: the count, then each bank's name (latin1), its
// terminator, the skipped byte and its five fields (id, entries, index
// offset, index size, block size), which fields(index) gives.
export function bankTable(bankNames, fields = (index) => [index, index % 300, index * 32, 4096, 65536]) {
  const parts = [int32(bankNames.length)];
  bankNames.forEach((name, index) => {
    const bytes = Buffer.from(name, 'latin1');
    const entry = Buffer.alloc(bytes.length + 22);
    bytes.copy(entry);
    fields(index).forEach((value, at) => entry.writeInt32LE(value | 0, bytes.length + 2 + 4 * at));
    parts.push(entry);
  });
  return Buffer.concat(parts);
}

// A whole archive: the header, then the table of these banks right after it.
export const archive = (bankNames, fields) => Buffer.concat([header(16), bankTable(bankNames, fields)]);

// The parts of a file that holds the header and a table of count banks of
// which only the count is written: the rest is a hole, read as zeros, so that
// each bank has an empty name and every field 0 in the 22 bytes that
// emptyTableSize gives it (a damaged count, when the file is shorter).
export const countOnly = (count) => [[0, header(16)], [16, int32(count)]];
export const emptyTableSize = (count) => 16 + 4 + 22 * count;

const GiB = 2 ** 30;
const edgeTable = bankTable(names(300, 'edge_'));

// Sparse archives past 2 and 4 GiB, as [label, size, parts]: the table ends
// at a 2 GiB - 1 file's last byte; a table runs past 2^31; and the header's
// address holds the low 32 bits of a position past 4 GiB, where the table is
// not read: it is read at the address itself.
export const largeArchives = () => [
  ['2 GiB - 1', 2 * GiB - 1, [[0, header(2 * GiB - 1 - edgeTable.length)], [2 * GiB - 1 - edgeTable.length, edgeTable]]],
  ['2.5 GiB', 2.5 * GiB, [[0, header(2147000000)], [2147000000, bankTable(names(20000, 'past_'))]]],
  ['5 GiB', 5 * GiB, [[0, header(1000016)], [1000016, bankTable(names(50, 'near_'))],
    [4 * GiB + 1000016, bankTable(names(7, 'far_'))]]],
];

// A file of size bytes holding parts ([position, bytes] pairs) at their
// positions, and holes between, which take no disk.
export function writeSparse(path, size, parts) {
  const fd = openSync(path, 'w');
  try {
    for (const [position, bytes] of parts) writeSync(fd, bytes, 0, bytes.length, position);
    ftruncateSync(fd, size);
  } finally {
    closeSync(fd);
  }
}
