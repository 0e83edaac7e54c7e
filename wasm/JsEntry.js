// The module's JavaScript side, the other half of JsEntry.cpp, which the npm
// package's API and the page's worker both build on: it starts the compiled
// library from the bytes the module carries, hands the library the sources it
// reads, keeps the text the library writes, and reads the library's records
// where the module says their fields stand. MakeModule.mjs puts it after the
// compiled library (createVantrel) and its WebAssembly's bytes (WASM_BASE64),
// so that the module asks for nothing, neither the network nor a file system,
// and starts alike in Node, in a browser's page and in its workers.
//
// A source is { size, read(position, bytes) }: size is its size in bytes, or
// -1 for a stream, which is read forward only. read copies the source's
// bytes from position on into bytes (a view of the module's memory, valid
// during the call alone) and returns how many it copied, 0 only at the end.
// Whatever read throws is kept as the source's error, and the library takes
// it as a read error.
/* global createVantrel, WASM_BASE64 */

// Bytes read from a Blob at a time: a few large reads, since each of the
// browser's reads has a cost of its own.
const BLOB_SLICE = 4 * 1024 * 1024;

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The pieces of text the library wrote, as one block of bytes.
export function joinPieces(pieces) {
  const whole = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

// The source of the bytes of a Uint8Array, which are read where they are.
export function bytesSource(bytes) {
  return {
    size: bytes.length,
    read(position, into) {
      const part = bytes.subarray(position, position + into.length);
      into.set(part);
      return part.length;
    },
  };
}

// The source of a Blob (a File, say), read by position a slice at a time with
// FileReaderSync, which a worker alone has, and never whole.
export function blobSource(blob) {
  let start = 0;
  let slice = new Uint8Array(0);
  return {
    size: blob.size,
    read(position, into) {
      let copied = 0;
      while (copied < into.length) {
        const at = position + copied;
        if (at < start || at >= start + slice.length) {
          if (at >= blob.size) break;
          const first = Math.floor(at / BLOB_SLICE) * BLOB_SLICE;
          const end = Math.min(first + BLOB_SLICE, blob.size);
          const read = new Uint8Array(new FileReaderSync().readAsArrayBuffer(blob.slice(first, end)));
          if (read.length !== end - first) throw new Error('the file is shorter than it was');
          start = first;
          slice = read;
        }
        const offset = at - start;
        const take = Math.min(into.length - copied, slice.length - offset);
        into.set(slice.subarray(offset, offset + take), copied);
        copied += take;
      }
      return copied;
    },
  };
}

// Starts the library, at once, in the caller's thread: the module instance
// (module) with its C API, the records' layout and the codes it needs
// (layout), and what every caller does with them. The WebAssembly is small
// enough to be compiled where it is needed, which lets a script that must not
// wait (openSync) start it too.
export function loadVantrel() {
  const sources = new Map(); // by the number the library is given for each
  const texts = new Map(); // the text each write call is writing, by its number
  let nextUser = 1;
  const module = {
    print() {},
    printErr() {},
    instantiateWasm(imports, started) {
      const compiled = new WebAssembly.Module(fromBase64(WASM_BASE64));
      const instance = new WebAssembly.Instance(compiled, imports);
      started(instance, compiled);
      return instance.exports;
    },
    vantrelRead(user, position, pointer, size) {
      const source = sources.get(user);
      if (!source) return -1;
      try {
        const start = pointer >>> 0;
        return source.read(position, module.HEAPU8.subarray(start, start + size));
      } catch (error) {
        source.error = error;
        return -1;
      }
    },
    // Keeps a piece of text the library wrote; 1 stops the writing once the
    // text has what is wanted of it.
    vantrelWrite(user, pointer, size) {
      const text = texts.get(user);
      const start = pointer >>> 0;
      const kept = Math.min(size, text.limit - text.size);
      text.pieces.push(module.HEAPU8.slice(start, start + kept));
      text.size += kept;
      return kept < size ? 1 : 0;
    },
  };
  // Emscripten starts the module into the object it is given; with the
  // instance made at once, the module has started when the call returns.
  let failed = null;
  createVantrel(module).catch((error) => {
    failed = error;
  });
  if (!module.calledRun) throw failed ?? new Error('vantrel: the library\'s module did not start');

  // Room for a pointer the library sets, then for a bank name's screen form.
  const screenRoom = 4 * 64;
  const scratch = module._malloc(8 + screenRoom) >>> 0;
  const count = module._vantrelJsLayout(scratch);
  const [headerSize, bankSize, signature, version, bankAddress, unknown, name, nameSize, id, entries,
    indexOffset, indexSize, blockSize, stored, screen, ok, open, outOfMemory, argument, io] =
    module.HEAP32.slice(scratch >>> 2, (scratch >>> 2) + count);
  const layout = {
    header: { size: headerSize, signature, version, bankAddress, unknown },
    bank: { size: bankSize, name, nameSize, id, entries, indexOffset, indexSize, blockSize },
    forms: { stored, screen }, // names as stored, and in the screen form for UTF-8
    status: { ok, open, outOfMemory, argument, io },
  };

  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const cString = (at) => decoder.decode(module.HEAPU8.subarray(at, module.HEAPU8.indexOf(0, at)));
  const int32 = (at) => module.HEAP32[at >>> 2];

  // What write(user) writes, as pieces of bytes, up to limit bytes, and the
  // write call's status.
  function written(write, limit = Infinity) {
    const user = nextUser;
    nextUser += 1;
    const text = { pieces: [], size: 0, limit, status: ok };
    texts.set(user, text);
    try {
      text.status = write(module._vantrelJsWriter(), user);
    } finally {
      texts.delete(user);
    }
    return text;
  }

  // What make, one of the page entry's order functions, makes of archive's
  // banks by the field key, descending or not, keeping those whose screen
  // name holds filter: its handle, or 0.
  function orderMade(make, archive, key, descending, filter) {
    const needle = encoder.encode(filter);
    const keyName = encoder.encode(`${key}\0`);
    const at = module._malloc(needle.length + keyName.length) >>> 0;
    if (!at) return 0;
    module.HEAPU8.set(needle, at);
    module.HEAPU8.set(keyName, at + needle.length);
    const made = make(archive, at + needle.length, descending ? 1 : 0, at, needle.length) >>> 0;
    module._free(at);
    return made;
  }

  return {
    module,
    layout,
    statusName: (status) => cString(module._vantrel_status_name(status) >>> 0),
    statusMessage: (status) => cString(module._vantrel_status_message(status) >>> 0),

    // Opens source: the status, the archive (0 when none), and the number
    // the source goes by until it is let go of.
    open(source) {
      const user = nextUser;
      nextUser += 1;
      sources.set(user, source);
      const status = module._vantrelJsOpen(user, source.size, scratch);
      return { status, archive: module.HEAPU32[scratch >>> 2], user };
    },
    letGo(user) {
      sources.delete(user);
    },

    header(archive) {
      const at = module._vantrel_archive_header(archive) >>> 0;
      const fields = layout.header;
      return {
        signature: decoder.decode(module.HEAPU8.subarray(at + fields.signature, at + fields.signature + 4)),
        version: int32(at + fields.version),
        bankAddress: int32(at + fields.bankAddress),
        unknown: int32(at + fields.unknown),
      };
    },

    written,

    // The report as the console prints it, names in form: the header's
    // lines, then the listing, or the message of status, the table's
    // failure; up to limit bytes. status is the write calls': not ok when
    // the report is not whole, cut at the limit or failed.
    report(archive, status, form, limit = Infinity) {
      const header = written((writer, user) => module._vantrel_write_header(archive, writer, user), limit);
      if (header.status !== ok) return header;
      if (status !== ok) {
        return { pieces: [...header.pieces, encoder.encode(this.statusMessage(status))], status: ok };
      }
      const count = module._vantrel_archive_bank_count(archive) >>> 0;
      const banks = written((writer, user) => module._vantrel_write_banks(archive, 0, count, form, writer, user),
        limit - header.size);
      return { pieces: [...header.pieces, ...banks.pieces], status: banks.status };
    },

    // The banks of archive ordered by the field key, descending or not,
    // keeping those whose screen name holds filter (the page's entry does
    // it): how many, the index of the bank at each place, and release();
    // null when the order cannot be held in memory.
    order(archive, key, descending, filter) {
      let made = orderMade(module._vantrelPageOrder, archive, key, descending, filter);
      if (!made) return null;
      const count = module._vantrelPageOrderCount(made) >>> 0;
      const data = module._vantrelPageOrderData(made) >>> 2;
      return {
        count,
        index: (place) => module.HEAPU32[data + place],
        release() {
          if (made) module._vantrelPageOrderRelease(made);
          made = 0;
        },
      };
    },

    // What the page's table takes of archive's banks beyond the C API (its
    // own entry, WebEntry.cpp, does it): the least and the most value of each
    // of the five fields, as ten numbers.
    ranges(archive) {
      const at = module._malloc(40) >>> 0;
      if (!at) return null;
      module._vantrelPageRanges(archive, at);
      const ranges = Array.from({ length: 10 }, (_, place) => module.HEAP32[(at >>> 2) + place]);
      module._free(at);
      return ranges;
    },

    // The order of archive's banks by the field key, descending or not,
    // keeping those whose screen name holds filter, made a step at a time:
    // step(most) does up to most banks' work and gives 0 while there is
    // more to do, 1 when the order is made and -1 when memory ran out;
    // progress() how far it has got, in thousandths; then count, index and
    // release as order() gives them. null when it cannot be started.
    orderInSteps(archive, key, descending, filter) {
      let made = orderMade(module._vantrelPageOrderStart, archive, key, descending, filter);
      if (!made) return null;
      let data = null; // where the order stands, once it is made
      return {
        step: (most) => module._vantrelPageOrderStep(made, most),
        progress: () => module._vantrelPageOrderProgress(made),
        count: () => module._vantrelPageOrderCount(made) >>> 0,
        // The memory may grow while the order stands: its view is taken anew.
        index(place) {
          data ??= module._vantrelPageOrderData(made) >>> 2;
          return module.HEAPU32[data + place];
        },
        release() {
          if (made) module._vantrelPageOrderRelease(made);
          made = 0;
        },
      };
    },

    // The names of archive's banks, kept apart from it for a search across
    // several archives once each is closed: size, the bytes they hold;
    // find(filter, from, most), the banks from bank from on whose screen name
    // holds filter, at most most of them, as [bank, screen name] pairs, and
    // the bank to go on from; release(). null when memory ran out.
    nameList(archive) {
      let names = module._vantrelPageNameList(archive) >>> 0;
      if (!names) return null;
      const screenNameAt = (pointer, size) => this.screenNameAt(pointer, size);
      return {
        size: module._vantrelPageNameListSize(names) >>> 0,
        find(filter, from, most) {
          const needle = encoder.encode(filter);
          // Room for the places, the offsets, where to go on from, then the needle.
          const places = module._malloc(8 * most + 4 + needle.length) >>> 0;
          if (!places) return null;
          const offsets = places + 4 * most;
          const next = offsets + 4 * most;
          const at = next + 4;
          module.HEAPU8.set(needle, at);
          const found = module._vantrelPageNameListFind(names, at, needle.length, from, places, offsets, most, next) >>> 0;
          const matches = [];
          for (let match = 0; match < found; match += 1) {
            const name = module.HEAPU32[(offsets >>> 2) + match];
            const end = module.HEAPU8.indexOf(0, name);
            matches.push([module.HEAPU32[(places >>> 2) + match], screenNameAt(name, end - name)]);
          }
          const after = module.HEAPU32[next >>> 2];
          module._free(places);
          return { matches, next: after };
        },
        release() {
          if (names) module._vantrelPageNameListRelease(names);
          names = 0;
        },
      };
    },

    // vantrel-list --json's error object for the file named by bytes that
    // failed with status, and its --csv header row: written as written()
    // gives them.
    jsonError(bytes, status) {
      const at = module._malloc(bytes.length + 1) >>> 0;
      if (!at) return { pieces: [], size: 0, status: layout.status.outOfMemory };
      try {
        module.HEAPU8.set(bytes, at);
        return written((writer, user) =>
          module._vantrel_write_json_error(0, at, bytes.length, status, 0, layout.forms.stored, writer, user));
      } finally {
        module._free(at);
      }
    },
    csvHeader() {
      return written((writer, user) => module._vantrel_write_csv_header(writer, user));
    },

    // The screen form of size bytes of the module's memory at pointer.
    screenNameAt(pointer, size) {
      const out = 4 * size + 1 <= screenRoom ? scratch + 8 : module._malloc(4 * size + 1) >>> 0;
      if (!out) return null;
      const shown = module._vantrel_screen_name(pointer, size, layout.forms.screen, out) >>> 0;
      const text = decoder.decode(module.HEAPU8.subarray(out >>> 0, (out >>> 0) + shown));
      if (out !== scratch + 8) module._free(out);
      return text;
    },
    // The screen form of bytes, or null when the module's memory cannot hold them.
    screenName(bytes) {
      const at = module._malloc(bytes.length + 1) >>> 0;
      if (!at) return null;
      module.HEAPU8.set(bytes, at);
      const text = this.screenNameAt(at, bytes.length);
      module._free(at);
      return text;
    },
  };
}
