// What Node's entry and its reading thread share: the sources of a path and
// of a FileHandle, read with synchronous reads in the thread that calls, and
// errors as they cross between threads.
import { closeSync, fstatSync, openSync, readSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { VantrelError } from './archive.js';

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

export const isStream = (source) => typeof source?.pipe === 'function' && typeof source?.on === 'function';
export const isHandle = (source) => typeof source?.fd === 'number' && !ArrayBuffer.isView(source) && !isStream(source);
export const pathOf = (source) => (typeof source === 'string' ? source : fileURLToPath(source));

/**
 * A path or a FileHandle (or { fd }), read with synchronous reads in the
 * calling thread; null for any other source.
 */
export function fileSource(source) {
  if (typeof source === 'string' || source instanceof URL) {
    const path = pathOf(source);
    const fd = openSync(path, 'r');
    try {
      return { source: descriptorSource(fd), name: path, close: () => closeSync(fd) };
    } catch (error) {
      closeSync(fd);
      throw error;
    }
  }
  // A FileHandle, which stays the caller's, open.
  if (isHandle(source)) return { source: descriptorSource(source.fd) };
  return null;
}

// A system error as it crosses between threads, and back: Node's fields are
// not cloned with an Error.
export const plainError = (error) => (error === undefined ? undefined : {
  name: error?.name, message: error?.message ?? String(error), code: error?.code, errno: error?.errno,
  syscall: error?.syscall, path: error?.path,
});
export function errorOf(plain) {
  if (plain === undefined) return undefined;
  const error = new Error(plain.message);
  for (const field of ['name', 'code', 'errno', 'syscall', 'path']) {
    if (plain[field] !== undefined) error[field] = plain[field];
  }
  return error;
}
export const plainFailure = (error) => ({
  code: error.code, message: error.message, header: error.header, cause: plainError(error.cause),
});
export const failureFrom = (plain) =>
  new VantrelError(plain.code, plain.message, plain.header, plain.cause ? { cause: errorOf(plain.cause) } : undefined);
