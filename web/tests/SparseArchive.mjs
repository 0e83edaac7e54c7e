// Archives for the page's test and benchmark that hold gigabytes but take
// almost no disk: a header, and parts written at their positions with holes
// between.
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
