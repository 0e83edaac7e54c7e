// The package's entry for browsers, bundlers and every host but Node: an
// archive's bytes (a Uint8Array or an ArrayBuffer), or a Blob or File in a
// worker, read a slice at a time. Node's entry (node.js) adds paths and
// FileHandles.
import { openArchive, openArchiveSync } from './archive.js';

export { Archive, VantrelError } from './archive.js';

// Nothing is the host's own here.
const noHostSource = () => null;

/** Opens an archive and reads its bank table. */
export function open(source) {
  return openArchive(source, true, noHostSource);
}

/** Opens an archive and reads and checks its header only; archive.readBanks() reads the table. */
export function openHeader(source) {
  return openArchive(source, false, noHostSource);
}

/** Opens an archive and reads its bank table at once, in this thread. */
export function openSync(source) {
  return openArchiveSync(source, true, noHostSource);
}
