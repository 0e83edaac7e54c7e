// The package's reader, which both of its entries give and the page's worker
// lists through: open and openHeader, the Archive they return and
// VantrelError. It calls the library's C API in the module
// (vantrel-module.js), in the caller's thread, and takes every record, code,
// message and text from there: the JSON and the report come from the
// library's write functions, and the codes and messages are the library's.
// The page inlines this file after the module, without its import line, so
// its names must not clash with the module's.
import { blobSource, bytesSource, joinPieces, loadVantrel } from './vantrel-module.js';

// The library, started at the first open and shared by every archive after.
let started = null;
function library() {
  started ??= loadVantrel().catch((error) => {
    started = null;
    throw error;
  });
  return started;
}

// Banks are copied out of the library this many at a time.
const CHUNK = 1024;
// The most bytes of the module's memory a chunk's names are read from at once.
const CHUNK_NAMES = 64 * CHUNK;

/** A failure of the library: its code, its message, and the header when it had been read. */
export class VantrelError extends Error {
  constructor(code, message, header = null, options = undefined) {
    super(message, options);
    this.name = 'VantrelError';
    this.code = code;
    this.header = header;
  }
}

function failure(lib, status, header = null, cause = undefined) {
  return new VantrelError(lib.statusName(status), lib.statusMessage(status), header,
    cause === undefined ? undefined : { cause });
}

const strict = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const decoder = new TextDecoder();
const encoder = new TextEncoder();

// How many bytes the UTF-8 sequence that lead begins takes; 0 when lead
// begins none.
const sequenceLength = (lead) =>
  (lead < 0x80 ? 1 : lead < 0xc2 ? 0 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : lead < 0xf5 ? 4 : 0);

// The character whose UTF-8 sequence begins at bytes[at], or null when none
// begins there.
function characterAt(bytes, at) {
  const length = sequenceLength(bytes[at]);
  if (length === 0 || at + length > bytes.length) return null;
  try {
    return strict.decode(bytes.subarray(at, at + length));
  } catch {
    return null;
  }
}

// A name as vantrel-list --json writes it: each UTF-8 character as itself,
// and U+FFFD for each byte that begins no character. (A decoder on its own
// would give one U+FFFD for a character cut short, whatever its length.)
function nameText(bytes) {
  let ascii = true;
  for (let at = 0; at < bytes.length && ascii; at += 1) ascii = bytes[at] < 0x80;
  if (ascii) return String.fromCharCode.apply(null, bytes);
  try {
    return strict.decode(bytes);
  } catch {
    // Not UTF-8 throughout: a character at a time.
  }
  let text = '';
  for (let at = 0; at < bytes.length;) {
    const character = characterAt(bytes, at);
    text += character ?? '\uFFFD';
    at += character === null ? 1 : sequenceLength(bytes[at]);
  }
  return text;
}

// Frees what an archive holds in the library when its Archive is dropped
// without close().
const forgotten = new FinalizationRegistry((held) => release(held));
function release(held) {
  const { module } = held.lib;
  if (held.chunk) module._free(held.chunk);
  if (held.archive) module._vantrel_close(held.archive);
  letGoOfSource(held);
  held.chunk = 0;
  held.archive = 0;
}
function letGoOfSource(held) {
  if (held.user) held.lib.letGo(held.user);
  held.user = 0;
  held.source = null;
  const close = held.close;
  held.close = null;
  close?.();
}

const constructing = Symbol('an archive the package opened');

// What an archive holds in the library once its table has been read, for the
// functions below that the page's worker uses and the package does not give.
let listedOf;
let statusOf;

/**
 * The report as the console prints it, names in form ('stored' or
 * 'screen'), up to limit bytes: its pieces, whether it is whole, and the
 * write calls' status.
 */
export function reportPieces(archive, form, limit = Infinity) {
  const held = listedOf(archive);
  const { lib } = held;
  const text = lib.report(held.archive, statusOf(archive), lib.layout.forms[form], limit);
  return { pieces: text.pieces, whole: text.status === lib.layout.status.ok, status: text.status };
}

/**
 * The banks of a listed archive ordered by the field key (a bank's field
 * name), descending or not, keeping those whose name holds filter: how many,
 * the index of the bank at each place, and release(). null when the order
 * cannot be held in memory.
 */
export function orderBanks(archive, key, descending, filter) {
  const held = listedOf(archive);
  return held.lib.order(held.archive, key, descending, filter);
}

/** Bytes (a Uint8Array) by the one rule for a name on a screen, once the library has started. */
export async function screenText(bytes) {
  const lib = await library();
  const shown = lib.screenName(bytes);
  if (shown === null) throw failure(lib, lib.layout.status.outOfMemory);
  return shown;
}

/** One archive, opened by open() or openHeader(). */
export class Archive {
  #held; // what the library holds for it, freed on close
  #status = null; // what reading the table came to; null until it has been read
  #cause = undefined; // the source's own reason when it could not be read
  #count = 0;
  #first = 0; // the banks of the chunk copied last: their first, and their count
  #copied = 0;
  #names = null; // the chunk's names as one text, when they are ASCII and close together
  #namesAt = 0; // where that text starts in the module's memory
  #name; // the source's name, for json()

  static {
    listedOf = (archive) => archive.#listed();
    statusOf = (archive) => archive.#status;
  }

  constructor(token, lib, archive, user, opened) {
    if (token !== constructing) throw new TypeError('an Archive comes from open() or openHeader()');
    this.#held = { lib, archive, user, chunk: 0, close: opened.close ?? null, source: opened.source };
    this.#name = opened.name ?? '';
    this.header = lib.header(archive);
    forgotten.register(this, this.#held, this);
  }

  #open() {
    if (!this.#held.archive) throw failure(this.#held.lib, this.#held.lib.layout.status.argument);
    return this.#held;
  }

  #listed() {
    const held = this.#open();
    if (this.#status === null) throw failure(held.lib, held.lib.layout.status.argument);
    return held;
  }

  /** Reads the bank table, once; a failure is thrown again at each call. */
  async readBanks() {
    const held = this.#open();
    const { lib } = held;
    if (this.#status === null) {
      this.#status = lib.module._vantrel_read_banks(held.archive);
      this.#count = lib.module._vantrel_archive_bank_count(held.archive) >>> 0;
      this.#cause = held.source?.error;
      // Nothing is read after the table.
      letGoOfSource(held);
    }
    if (this.#status !== lib.layout.status.ok) throw failure(lib, this.#status, this.header, this.#cause);
    return this;
  }

  get bankCount() {
    return this.#count;
  }

  bank(index) {
    const held = this.#open();
    if (!Number.isInteger(index) || index < 0 || index >= this.#count) {
      throw new RangeError(`no bank ${index}: the archive has ${this.#count}`);
    }
    const { module, layout } = held.lib;
    let at = index - this.#first;
    if (at < 0 || at >= this.#copied) {
      this.#copy(held, index - (index % CHUNK));
      at = index - this.#first;
    }
    // Every field is 32 bits wide in a 32-bit module, at an offset of 32-bit words.
    const fields = layout.bank;
    const heap32 = module.HEAP32;
    const base = held.chunk + at * fields.size;
    const name = heap32[(base + fields.name) >>> 2] >>> 0;
    const size = heap32[(base + fields.nameSize) >>> 2] >>> 0;
    const nameBytes = module.HEAPU8.slice(name, name + size);
    return {
      name: this.#names === null ? nameText(nameBytes)
        : this.#names.substring(name - this.#namesAt, name - this.#namesAt + size),
      nameBytes,
      id: heap32[(base + fields.id) >>> 2],
      entries: heap32[(base + fields.entries) >>> 2],
      indexOffset: heap32[(base + fields.indexOffset) >>> 2],
      indexSize: heap32[(base + fields.indexSize) >>> 2],
      blockSize: heap32[(base + fields.blockSize) >>> 2],
    };
  }

  // Copies the banks from first on out of the library, and their names as
  // one text when that can be had at once: a string a name costs more than
  // anything else a bank takes.
  #copy(held, first) {
    const { module, layout } = held.lib;
    if (!held.chunk) held.chunk = module._malloc(CHUNK * layout.bank.size) >>> 0;
    if (!held.chunk) throw failure(held.lib, layout.status.outOfMemory);
    this.#first = first;
    this.#copied = module._vantrel_archive_banks(held.archive, first, CHUNK, held.chunk) >>> 0;
    const fields = layout.bank;
    const heap32 = module.HEAP32;
    let low = Infinity;
    let high = 0;
    for (let base = held.chunk, end = base + this.#copied * fields.size; base < end; base += fields.size) {
      const name = heap32[(base + fields.name) >>> 2] >>> 0;
      low = Math.min(low, name);
      high = Math.max(high, name + (heap32[(base + fields.nameSize) >>> 2] >>> 0));
    }
    this.#names = null;
    if (this.#copied === 0 || high - low > CHUNK_NAMES) return;
    const bytes = module.HEAPU8.subarray(low, high);
    for (let at = 0; at < bytes.length; at += 1) if (bytes[at] >= 0x80) return;
    // ASCII throughout: a character a byte.
    this.#names = decoder.decode(bytes);
    this.#namesAt = low;
  }

  * banks() {
    for (let index = 0; index < this.#count; index += 1) yield this.bank(index);
  }

  /** The console's report: the header's lines, then the listing, or the table's failure. */
  report() {
    const text = reportPieces(this, 'stored');
    if (!text.whole) throw failure(this.#held.lib, text.status);
    return joinPieces(text.pieces);
  }

  /** The line vantrel-list --json prints for the archive, named file, with its line feed. */
  json(file = this.#name) {
    const held = this.#listed();
    const { lib } = held;
    const { module } = lib;
    const bytes = typeof file === 'string' ? encoder.encode(file) : file;
    if (!(bytes instanceof Uint8Array)) throw new TypeError('json() takes the file\'s name as a string or as bytes');
    const at = module._malloc(bytes.length + 1) >>> 0;
    if (!at) throw failure(lib, lib.layout.status.outOfMemory);
    try {
      module.HEAPU8.set(bytes, at);
      const text = lib.written((writer, user) =>
        module._vantrel_write_json(held.archive, at, bytes.length, writer, user));
      if (text.status !== lib.layout.status.ok) throw failure(lib, text.status);
      return decoder.decode(joinPieces(text.pieces));
    } finally {
      module._free(at);
    }
  }

  /** A bank's name (or any bytes) by the one rule for a name on a screen. */
  screenName(bank) {
    const { lib } = this.#held;
    const bytes = bank instanceof Uint8Array ? bank : bank?.nameBytes;
    if (!(bytes instanceof Uint8Array)) throw new TypeError('screenName() takes a bank or its nameBytes');
    const shown = lib.screenName(bytes);
    if (shown === null) throw failure(lib, lib.layout.status.outOfMemory);
    return shown;
  }

  /** Frees what the library holds for the archive; the records taken from it stay. */
  close() {
    forgotten.unregister(this);
    release(this.#held);
  }
}

const BLOB_NEEDS_A_WORKER = 'vantrel: a Blob is read a slice at a time with FileReaderSync, which only a ' +
  'worker has; call open() from a worker, or pass the bytes (await blob.arrayBuffer()) or, in Node, ' +
  'the file\'s path';

// What every host reads: bytes, and a Blob in a worker.
function standardSource(source) {
  if (source instanceof ArrayBuffer ||
      (typeof SharedArrayBuffer !== 'undefined' && source instanceof SharedArrayBuffer)) {
    return { source: bytesSource(new Uint8Array(source)) };
  }
  if (ArrayBuffer.isView(source)) {
    return { source: bytesSource(new Uint8Array(source.buffer, source.byteOffset, source.byteLength)) };
  }
  if (typeof Blob !== 'undefined' && source instanceof Blob) {
    if (typeof FileReaderSync === 'undefined') throw new TypeError(BLOB_NEEDS_A_WORKER);
    return { source: blobSource(source), name: typeof source.name === 'string' ? source.name : '' };
  }
  return null;
}

const kind = (source) => (source === null ? 'null' : typeof source === 'object'
  ? (source.constructor?.name ?? 'an object') : typeof source);

// Opens source, and reads its table when readTable is set. host(source)
// gives what the host alone opens ({ source, name, close }), null for any
// other kind, and throws when it cannot open what it was given.
export async function openArchive(source, readTable, host) {
  const lib = await library();
  let opened;
  try {
    opened = host(source);
  } catch (cause) {
    throw failure(lib, lib.layout.status.open, null, cause);
  }
  opened ??= standardSource(source);
  if (!opened) {
    throw new TypeError(`vantrel: open() takes a Uint8Array, an ArrayBuffer, a Blob in a worker, or in Node a ` +
      `path or a FileHandle, not ${kind(source)}`);
  }
  const { status, archive, user } = lib.open(opened.source);
  if (status !== lib.layout.status.ok) {
    lib.letGo(user);
    opened.close?.();
    throw failure(lib, status, null, opened.source.error);
  }
  const result = new Archive(constructing, lib, archive, user, opened);
  if (readTable) {
    try {
      await result.readBanks();
    } catch (error) {
      result.close();
      throw error;
    }
  }
  return result;
}
