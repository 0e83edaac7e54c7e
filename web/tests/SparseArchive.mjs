// Archives for the tests and benchmarks of the page and the npm package that
// hold gigabytes but take almost no disk: a header, and parts written at
// their positions with holes between; and the bank tables they hold.
import { closeSync, ftruncateSync, openSync, writeSync } from 'node:fs';

// The 16 header bytes of an archive whose bank table is at bankAddress.
export function header(bankAddress) {
  const bytes = Buffer.alloc(16);
  bytes.write('BIGB', 0, 'latin1');
  bytes.writeInt32LE(1, 4);
  bytes.writeInt32LE(bankAddress | 0, 8);
  return bytes;
}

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

// A bank table's bytes: the count, then each bank's name (latin1), its
// terminator, the skipped byte and its five fields (id, entries, index
// offset, index size, block size), which fields(index) gives.
export function bankTable(names, fields = (index) => [index, index % 300, index * 32, 4096, 65536]) {
  const parts = [Buffer.alloc(4)];
  parts[0].writeInt32LE(names.length);
  names.forEach((name, index) => {
    const bytes = Buffer.from(name, 'latin1');
    const entry = Buffer.alloc(bytes.length + 22);
    bytes.copy(entry);
    fields(index).forEach((value, at) => entry.writeInt32LE(value | 0, bytes.length + 2 + 4 * at));
    parts.push(entry);
  });
  return Buffer.concat(parts);
}
