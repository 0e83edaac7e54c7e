// The package's entry for Node: every source the entry for other hosts takes
// (index.js), and a file's path (a string or a file: URL) or a FileHandle of
// node:fs/promises, read by position through its descriptor with
// synchronous reads, and never whole.
import { closeSync, fstatSync, openSync, readSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { openArchive } from './archive.js';

export { Archive, VantrelError } from './archive.js';

// The size to read the file open on fd by: its size, or -1 to read it
// forward, as a stream: a pipe, a terminal, a directory (whose reads fail),
// and a file whose size reads as 0 (procfs, sysfs and some FUSE file systems
// say 0 whatever they hold, and no archive is 0 bytes long).
function sizeOf(fd) {
  const stat = fstatSync(fd);
  return stat.isFile() && stat.size > 0 ? stat.size : -1;
}

// The source that reads fd: by position, or forward from where it stands.
function descriptorSource(fd) {
  const size = sizeOf(fd);
  return {
    size,
    read: (position, into) => readSync(fd, into, 0, into.length, size < 0 ? null : position),
  };
}

// A path or a FileHandle, which Node alone opens; null for any other source.
function nodeSource(source) {
  if (typeof source === 'string' || source instanceof URL) {
    const path = typeof source === 'string' ? source : fileURLToPath(source);
    const fd = openSync(path, 'r');
    try {
      return { source: descriptorSource(fd), name: path, close: () => closeSync(fd) };
    } catch (error) {
      closeSync(fd);
      throw error;
    }
  }
  // A FileHandle, which stays the caller's, open.
  if (typeof source?.fd === 'number' && !ArrayBuffer.isView(source)) return { source: descriptorSource(source.fd) };
  return null;
}

/** Opens an archive and reads its bank table. */
export function open(source) {
  return openArchive(source, true, nodeSource);
}

/** Opens an archive and reads and checks its header only; archive.readBanks() reads the table. */
export function openHeader(source) {
  return openArchive(source, false, nodeSource);
}
