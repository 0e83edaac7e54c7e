// The types of the vantrel package, alike for its entry for Node and for
// every other host's. They need neither the DOM's types nor Node's: a Blob
// and a URL are the host's own types, when it has them.
/// <reference lib="esnext.disposable" />

/** The host's Blob type (the DOM's or Node's), when its types have one. */
type HostBlob = typeof globalThis extends { Blob: { prototype: infer T } } ? T : never;
/** The host's URL type, when its types have one. */
type HostURL = typeof globalThis extends { URL: { prototype: infer T } } ? T : never;

/** A FileHandle of Node's (from node:fs/promises open()): read through its descriptor, which stays open. */
export interface FileHandleLike {
  readonly fd: number;
}

/** A readable stream of Node's (process.stdin, a socket, fs.createReadStream()): read as it comes, forward. */
export interface ReadableLike {
  pipe(...args: never[]): unknown;
  on(...args: never[]): unknown;
}

/**
 * What open() and openHeader() read:
 * - an archive's bytes: a Uint8Array (a Buffer too), any other view of an ArrayBuffer, or an ArrayBuffer;
 *   they are read where they are, not copied, and must not change until the table has been read;
 * - a Blob or a File, in a worker, read a slice at a time with FileReaderSync, never whole
 *   (elsewhere a TypeError says so);
 * - in Node, a file's path (a string, or a file: URL) or a FileHandle, read by position, never
 *   whole, or a readable stream, read forward; open() and openHeader() read them in a reading
 *   thread, kept for the opens after, openSync() in the caller's (a stream it cannot read).
 */
export type Source =
  | ArrayBuffer | SharedArrayBuffer | ArrayBufferView | HostBlob | string | HostURL | FileHandleLike | ReadableLike;

/** The 16-byte header, every number as stored (a signed 32-bit integer). */
export interface Header {
  readonly signature: 'BIGB';
  readonly version: number;
  readonly bankAddress: number;
  readonly unknown: number;
}

/** One bank of the bank table, every number as stored (a signed 32-bit integer). */
export interface Bank {
  /** The name as `vantrel-list --json` writes it: its UTF-8 characters, and U+FFFD for each byte that is not UTF-8. */
  readonly name: string;
  /** The name's exact stored bytes (at most 50). */
  readonly nameBytes: Uint8Array;
  readonly id: number;
  readonly entries: number;
  readonly indexOffset: number;
  readonly indexSize: number;
  readonly blockSize: number;
  /** Where the bank's entry starts in the archive, in bytes from its start. */
  readonly offset: number;
  /** The length of the name as stored, before the cut to 50 bytes. */
  readonly storedNameSize: number;
}

/** The library's code for a failure, as vantrel_status_name gives it. */
export type VantrelErrorCode =
  | 'open'
  | 'io'
  | 'not_bigb'
  | 'bad_table_address'
  | 'table_truncated'
  | 'out_of_memory'
  | 'argument';

/** A failure of the library's. */
export class VantrelError extends Error {
  private constructor();
  name: 'VantrelError';
  /** The library's code. */
  readonly code: VantrelErrorCode;
  /** The console's message, word for word ("IO Error: Bank table is truncated", say). */
  readonly message: string;
  /** The header, when the table failed after the header had been read; null otherwise. */
  readonly header: Header | null;
  /** In Node, when the system gave a reason: its error number, as Node's own file errors have it (-2 for ENOENT). */
  readonly errno?: number;
  /** In Node, when the system gave a reason: the call that failed ('open', 'read'). */
  readonly syscall?: string;
  /** In Node, when the system gave a reason for a path: that path. */
  readonly path?: string;
  /** The system's own error, when it gave a reason (its code: 'ENOENT', say). */
  readonly cause?: unknown;
}

/** An archive, open: its header, and its banks once the table has been read. */
export class Archive {
  private constructor();
  /** The header, read and checked when the archive was opened. */
  readonly header: Header;
  /** The number of banks: 0 until the table has been read. */
  readonly bankCount: number;
  /** Reads the bank table, once (open() has read it already); a failure is thrown at each call. */
  readBanks(): Promise<this>;
  /** Bank index (from 0) of the table, made when asked for; a RangeError past the table, a TypeError for an index that is not an integer. */
  bank(index: number): Bank;
  /** Every bank, in table order, each made when it is reached. */
  banks(): Generator<Bank, void, undefined>;
  /** The report the console prints: the header's lines, then the listing, names as stored. */
  report(): Uint8Array;
  /** The line `vantrel-list --json` prints for the archive as file, line feed included; file is the path, a File's name, or "" unless given. */
  json(file?: string | Uint8Array): string;
  /** What `vantrel-list --csv` prints for the archive as file: the header row, then a row for each bank, each ending in CR LF; file as for json(). */
  csv(file?: string | Uint8Array): string;
  /** A bank's name (or any bytes) by the rule for a name on a screen that takes UTF-8. */
  screenName(bank: Bank | Uint8Array): string;
  /** Frees what the archive holds; the records taken from it stay valid. Later calls but screenName() fail with "argument". */
  close(): void;
  /** close(), for `using`. */
  [Symbol.dispose](): void;
  /** close(), for `await using`: resolves once the thread that read the archive, if it had one, has let go of it (or ended). */
  [Symbol.asyncDispose](): Promise<void>;
}

/** Opens an archive and reads its bank table. */
export function open(source: Source): Promise<Archive>;

/** Opens an archive and reads and checks its header only: archive.readBanks() reads the table. */
export function openHeader(source: Source): Promise<Archive>;

/** Opens an archive and reads its bank table at once, blocking the caller's thread (for scripts); not a stream. */
export function openSync(source: Exclude<Source, ReadableLike>): Archive;
