// The package's reader, which both of its entries give and the page's worker
// lists through: open, openHeader and openSync, the Archive they return and
// VantrelError. It calls the library's C API in the module
// (vantrel-module.js) and takes every record, code, message and text from
// there: the JSON and the report come from the library's write functions, and
// the codes and messages are the library's. An archive's table is held by the
// library in the caller's thread, or, for Node's reads off the main thread,
// in a thread of its own (node.js), whose records the Archive reads as it
// reads the library's own.
// The page inlines this file after the module, without its import line, so
// its names must not clash with the module's.
import { blobSource, bytesSource, joinPieces, loadVantrel } from './vantrel-module.js';

// The library, started at the first use and shared by every archive after,
// and where a bank record's fields stand in it, in 32-bit words: every field
// is 32 bits wide in a 32-bit module, at an offset of whole words.
let started = null;
let words = null;
function library() {
  if (started === null) {
    started = loadVantrel();
    const { bank } = started.layout;
    words = Object.fromEntries(Object.entries(bank).map(([field, offset]) => [field, offset >>> 2]));
  }
  return started;
}

// Banks are copied out of the library a chunk of this many at a time, unless
// their table says otherwise.
const CHUNK = 1024;
// The most bytes of memory, a bank, that a chunk's names are read from at once.
const NAME_ROOM = 64;
// A vantrel_bank_entry: the entry's offset and its stored name's size, two
// 64-bit integers.
export const ENTRY_SIZE = 16;

// What Node's own file errors carry beside their code, kept from the
// system's reason when there is one.
const SYSTEM_FIELDS = ['errno', 'syscall', 'path'];

/**
 * A failure of the library: its code, its message, and the header when it had
 * been read; and, when the system gave a reason, Node's errno, syscall and
 * path of it, with that reason as its cause.
 */
export class VantrelError extends Error {
  constructor(code, message, header = null, options = undefined) {
    super(message, options);
    this.name = 'VantrelError';
    this.code = code;
    this.header = header;
    const reason = options?.cause;
    for (const field of SYSTEM_FIELDS) {
      if (reason?.[field] !== undefined) this[field] = reason[field];
    }
  }
}

/** The records' layout, the name forms and the codes, as the module gives them. */
export const libraryLayout = () => library().layout;

/** The VantrelError of a source that does not open, for the system's reason cause. */
export function openFailure(cause) {
  const lib = library();
  return failure(lib, lib.layout.status.open, null, cause);
}

/** The VantrelError of a table whose reading stopped for the reason cause, after header. */
export function readFailure(cause, header = null) {
  const lib = library();
  return failure(lib, lib.layout.status.io, header, cause);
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

// The bytes of a file's name for json() and csv(): a string as UTF-8, or
// bytes as given.
function fileNameBytes(call, file) {
  const bytes = typeof file === 'string' ? encoder.encode(file) : file;
  if (!(bytes instanceof Uint8Array)) throw new TypeError(`${call}() takes the file's name as a string or as bytes`);
  return bytes;
}

// What each of the write calls of a listed archive writes, the file's name at
// name, size bytes long, in the module's memory.
const writers = {
  json: (module, archive, name, size, writer, user) => module._vantrel_write_json(archive, name, size, writer, user),
  csv(module, archive, name, size, writer, user) {
    const { status, forms } = library().layout;
    const written = module._vantrel_write_csv_header(writer, user);
    return written !== status.ok ? written : module._vantrel_write_csv(archive, name, size, forms.stored, writer, user);
  },
};

// The table an archive of the caller's thread holds in the library: what
// every table gives an Archive (read, the memory its banks are copied to,
// report, write, release), and what the page's worker takes of it (lib and
// archive).
function localTable(lib, archive, user, opened) {
  const held = { lib, archive, user, chunk: 0, entries: 0, close: opened.close ?? null, source: opened.source };
  const { module, layout } = lib;
  function letGoOfSource() {
    if (held.user) lib.letGo(held.user);
    held.user = 0;
    held.source = null;
    const close = held.close;
    held.close = null;
    close?.();
  }
  return {
    lib,
    get archive() {
      return held.archive;
    },
    get open() {
      return held.archive !== 0;
    },
    // Reads the table: its status, its bank count and the source's own reason
    // when it could not be read.
    read() {
      const status = module._vantrel_read_banks(held.archive);
      const table = { status, count: module._vantrel_archive_bank_count(held.archive) >>> 0,
        cause: held.source?.error };
      // Nothing is read after the table.
      letGoOfSource();
      return table;
    },
    // Copies up to most banks from first on, and where their entries stand,
    // where memory() holds them: where the records and the entries start, and
    // how many.
    copy(first, most) {
      if (!held.chunk) held.chunk = module._malloc(most * layout.bank.size) >>> 0;
      if (!held.entries) held.entries = module._malloc(most * ENTRY_SIZE) >>> 0;
      if (!held.chunk || !held.entries) throw failure(lib, layout.status.outOfMemory);
      const copied = module._vantrel_archive_banks(held.archive, first, most, held.chunk) >>> 0;
      module._vantrel_archive_bank_entries(held.archive, first, most, held.entries);
      return { base: held.chunk, entries: held.entries, copied };
    },
    // The memory the copies and their names stand in.
    memory: () => module,
    report: (status, form, limit) => lib.report(held.archive, status, layout.forms[form], limit),
    // What the write call ('json' or 'csv') writes for the file named bytes.
    write(call, bytes) {
      const at = module._malloc(bytes.length + 1) >>> 0;
      if (!at) throw failure(lib, layout.status.outOfMemory);
      try {
        module.HEAPU8.set(bytes, at);
        const text = lib.written((writer, user) => writers[call](module, held.archive, at, bytes.length, writer, user));
        return { pieces: text.pieces, status: text.status };
      } finally {
        module._free(at);
      }
    },
    release() {
      if (held.chunk) module._free(held.chunk);
      if (held.entries) module._free(held.entries);
      if (held.archive) module._vantrel_close(held.archive);
      letGoOfSource();
      held.chunk = 0;
      held.entries = 0;
      held.archive = 0;
    },
  };
}

// Frees what an archive holds when its Archive is dropped without close().
const forgotten = new FinalizationRegistry((table) => table.release());

const constructing = Symbol('an archive the package opened');

// What the functions below that the page's worker and Node's entry use, and
// the package does not give, take of an Archive: what holds its table, and
// what reading the table came to ({ status, count, cause }; status null until
// the table has been read).
export let tableOf;
export let outcomeOf;
let listedTable; // the table, once it has been read; an "argument" failure before
let readSync; // readBanks() for a table of the caller's thread, which reads at once

/** One archive, opened by open(), openHeader() or openSync(). */
export class Archive {
  #table; // what holds the archive: the library here, or a thread of its own
  #status = null; // what reading the table came to; null until it has been read
  #cause = undefined; // the source's own reason when it could not be read
  #count = 0;
  #first = 0; // the banks of the chunk decoded last: their first, and their count
  #copied = 0;
  #base = 0; // where that chunk's records stand in its memory
  #entries = 0; // and where their entries' offsets and stored name sizes do
  #nameBytes = null; // the chunk's names' bytes, of their own, when they are close together
  #names = null; // and as one text, when they are ASCII too
  #namesAt = 0; // where those start in the table's memory
  #name; // the source's name, for json() and csv()

  static {
    tableOf = (archive) => archive.#table;
    listedTable = (archive) => archive.#listed();
    outcomeOf = (archive) => ({ status: archive.#status, count: archive.#count, cause: archive.#cause });
    readSync = (archive) => archive.#settle(archive.#status === null ? archive.#open().read() : {});
  }

  constructor(token, table, header, name) {
    if (token !== constructing) throw new TypeError('an Archive comes from open(), openHeader() or openSync()');
    this.#table = table;
    this.#name = name ?? '';
    this.header = header;
    forgotten.register(this, table, this);
  }

  #open() {
    if (!this.#table.open) throw failure(library(), library().layout.status.argument);
    return this.#table;
  }

  #listed() {
    const table = this.#open();
    if (this.#status === null) throw failure(library(), library().layout.status.argument);
    return table;
  }

  // Takes what reading the table came to; throws its failure.
  #settle({ status, count, cause }) {
    if (this.#status === null) {
      this.#status = status;
      this.#count = count;
      this.#cause = cause;
    }
    const lib = library();
    if (this.#status !== lib.layout.status.ok) throw failure(lib, this.#status, this.header, this.#cause);
    return this;
  }

  /** Reads the bank table, once; a failure is thrown again at each call. */
  async readBanks() {
    const table = this.#open();
    return this.#settle(this.#status === null ? await table.read() : {});
  }

  get bankCount() {
    return this.#count;
  }

  bank(index) {
    const table = this.#open();
    if (!Number.isInteger(index)) throw new TypeError(`a bank's index is an integer, not ${String(index)}`);
    if (index < 0 || index >= this.#count) throw new RangeError(`no bank ${index}: the archive has ${this.#count}`);
    let at = index - this.#first;
    if (at < 0 || at >= this.#copied) {
      const chunk = table.chunk ?? CHUNK;
      this.#copy(table, index - (index % chunk), chunk);
      at = index - this.#first;
    }
    const { HEAP32: heap32, HEAPU8: heapU8 } = table.memory();
    const record = this.#base / 4 + at * words.size;
    const name = heap32[record + words.name] >>> 0;
    const size = heap32[record + words.nameSize] >>> 0;
    const from = name - this.#namesAt;
    const entry = (this.#entries + at * ENTRY_SIZE) / 4;
    const nameBytes = this.#nameBytes === null ? heapU8.slice(name, name + size)
      : this.#nameBytes.subarray(from, from + size);
    return {
      name: this.#names === null ? nameText(nameBytes) : this.#names.substring(from, from + size),
      nameBytes,
      id: heap32[record + words.id],
      entries: heap32[record + words.entries],
      indexOffset: heap32[record + words.indexOffset],
      indexSize: heap32[record + words.indexSize],
      blockSize: heap32[record + words.blockSize],
      // Each 64-bit integer as its low and high 32 bits; the high ones are
      // signed, and every value fits a Number.
      offset: heap32[entry + 1] * 2 ** 32 + (heap32[entry] >>> 0),
      storedNameSize: heap32[entry + 3] * 2 ** 32 + (heap32[entry + 2] >>> 0),
    };
  }

  // Has the banks from first on copied where the table's memory holds them,
  // and takes their names' bytes in one copy, and as one text, when that can
  // be had at once: a copy and a string a name cost more than anything else a
  // bank takes.
  #copy(table, first, chunk) {
    const { base, entries, copied, names } = table.copy(first, chunk);
    this.#first = first;
    this.#copied = copied;
    this.#base = base;
    this.#entries = entries;
    const { HEAP32: heap32, HEAPU8: heapU8 } = table.memory();
    this.#nameBytes = null;
    this.#names = null;
    if (names) {
      // The table's own copy, which says where its names stand and whether
      // they are ASCII.
      this.#nameBytes = heapU8.subarray(names.at, names.end);
      this.#namesAt = names.at;
      if (names.ascii) this.#names = decoder.decode(this.#nameBytes);
      return;
    }
    let low = Infinity;
    let high = 0;
    for (let at = base / 4, end = at + copied * words.size; at < end; at += words.size) {
      const name = heap32[at + words.name] >>> 0;
      low = Math.min(low, name);
      high = Math.max(high, name + (heap32[at + words.nameSize] >>> 0));
    }
    if (copied === 0 || high - low > NAME_ROOM * chunk) return;
    const bytes = heapU8.slice(low, high);
    this.#nameBytes = bytes;
    this.#namesAt = low;
    for (let at = 0; at < bytes.length; at += 1) if (bytes[at] >= 0x80) return;
    // ASCII throughout: a character a byte.
    this.#names = decoder.decode(bytes);
  }

  * banks() {
    for (let index = 0; index < this.#count; index += 1) yield this.bank(index);
  }

  /** The console's report: the header's lines, then the listing, or the table's failure. */
  report() {
    const text = reportPieces(this, 'stored');
    if (!text.whole) throw failure(library(), text.status);
    return joinPieces(text.pieces);
  }

  /** The line vantrel-list --json prints for the archive, named file, with its line feed. */
  json(file = this.#name) {
    return this.#write('json', file);
  }

  /** What vantrel-list --csv prints for the archive, named file: the header row, then a row a bank. */
  csv(file = this.#name) {
    return this.#write('csv', file);
  }

  #write(call, file) {
    const table = this.#listed();
    const text = table.write(call, fileNameBytes(call, file));
    if (text.status !== library().layout.status.ok) throw failure(library(), text.status);
    return decoder.decode(joinPieces(text.pieces));
  }

  /** A bank's name (or any bytes) by the one rule for a name on a screen. */
  screenName(bank) {
    const bytes = bank instanceof Uint8Array ? bank : bank?.nameBytes;
    if (!(bytes instanceof Uint8Array)) throw new TypeError('screenName() takes a bank or its nameBytes');
    return screenText(bytes);
  }

  /** Frees what the library holds for the archive; the records taken from it stay. */
  close() {
    forgotten.unregister(this);
    this.#table.release();
  }

  [Symbol.dispose]() {
    this.close();
  }

  /** close(), and the end of the thread that held the archive, if it had one. */
  async [Symbol.asyncDispose]() {
    this.close();
    await this.#table.ended;
  }
}

/** An Archive of table, whose header has been read, named name for json() and csv(). */
export function archiveOf(table, header, name) {
  return new Archive(constructing, table, header, name);
}

/**
 * The report as the console prints it, names in form ('stored' or
 * 'screen'), up to limit bytes: its pieces, whether it is whole, and the
 * write calls' status.
 */
export function reportPieces(archive, form, limit = Infinity) {
  const text = listedTable(archive).report(outcomeOf(archive).status, form, limit);
  return { pieces: text.pieces, whole: text.status === library().layout.status.ok, status: text.status };
}

/**
 * The banks of a listed archive of the caller's thread ordered by the field
 * key (a bank's field name), descending or not, keeping those whose name
 * holds filter: how many, the index of the bank at each place, and
 * release(). null when the order cannot be held in memory.
 */
export function orderBanks(archive, key, descending, filter) {
  const table = listedTable(archive);
  return table.lib.order(table.archive, key, descending, filter);
}

/** Bytes (a Uint8Array) by the one rule for a name on a screen. */
export function screenText(bytes) {
  const lib = library();
  const shown = lib.screenName(bytes);
  if (shown === null) throw failure(lib, lib.layout.status.outOfMemory);
  return shown;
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

/** The TypeError for a source that is none of those named. */
export function noSource(source, named) {
  return new TypeError(`vantrel: open() takes ${named}, not ${kind(source)}`);
}

// Opens source in the caller's thread, and reads its table when readTable is
// set. host(source) gives what the host alone opens ({ source, name, close }),
// null for any other kind, and throws when it cannot open what it was given.
export function openArchiveSync(source, readTable, host,
  named = 'a Uint8Array, an ArrayBuffer, a Blob in a worker, or in Node a path or a FileHandle') {
  const lib = library();
  let opened;
  try {
    opened = host(source);
  } catch (cause) {
    throw failure(lib, lib.layout.status.open, null, cause);
  }
  opened ??= standardSource(source);
  if (!opened) throw noSource(source, named);
  const { status, archive, user } = lib.open(opened.source);
  if (status !== lib.layout.status.ok) {
    lib.letGo(user);
    opened.close?.();
    throw failure(lib, status, null, opened.source.error);
  }
  const result = archiveOf(localTable(lib, archive, user, opened), lib.header(archive), opened.name);
  if (readTable) {
    try {
      readSync(result);
    } catch (error) {
      result.close();
      throw error;
    }
  }
  return result;
}

// openArchiveSync, for the callers that wait for a Promise.
export async function openArchive(source, readTable, host, named) {
  return openArchiveSync(source, readTable, host, named);
}
