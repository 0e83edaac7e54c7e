// The page's worker: opens the chosen file with the library's C API, read by
// position through a device of its own, and answers the page's questions
// from the library's records: the header (as soon as it is read, before the
// table), which banks in which order, the rows on screen, and the report for
// the text view and the download, which the library writes. The page script
// puts this module after the compiled library (createVantrel) and the
// WebAssembly's bytes (WASM_BASE64).
/* global createVantrel, WASM_BASE64 */

// Bytes the device reads from the file at a time: a few large reads, since
// each of the browser's reads has a cost of its own.
const SLICE = 4 * 1024 * 1024;
// Characters of the listing the text view takes: all of it up to this.
const TEXT_LIMIT = 1024 * 1024;

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The file the library reads, and the slice of it last read.
const device = { file: null, start: 0, bytes: new Uint8Array(0), error: null };
// Text the library writes, by the number its write call was given: the
// pieces, their size, and the most that is wanted.
const texts = new Map();
let nextText = 1;

// Reads size bytes at position into the module's memory at pointer: from
// the slice last read, or from the next slice of the file. Returns the
// bytes copied, or -1 when the browser could not read the file.
function readFile(position, pointer, size) {
  const memory = module.HEAPU8;
  let copied = 0;
  try {
    while (copied < size) {
      const at = position + copied;
      let offset = at - device.start;
      if (offset < 0 || offset >= device.bytes.length) {
        if (at >= device.file.size) break;
        const start = Math.floor(at / SLICE) * SLICE;
        const end = Math.min(start + SLICE, device.file.size);
        device.bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(device.file.slice(start, end)));
        device.start = start;
        offset = at - start;
        if (device.bytes.length !== end - start) throw new Error('the file is shorter than it was');
      }
      const take = Math.min(size - copied, device.bytes.length - offset);
      memory.set(device.bytes.subarray(offset, offset + take), (pointer >>> 0) + copied);
      copied += take;
    }
  } catch (error) {
    device.error = error;
    return -1;
  }
  return copied;
}

// Keeps a piece of text the library wrote; 1 stops the writing once the text
// has what is wanted of it.
function takeText(user, pointer, size) {
  const text = texts.get(user);
  const start = pointer >>> 0;
  const kept = Math.min(size, text.limit - text.size);
  text.pieces.push(module.HEAPU8.slice(start, start + kept));
  text.size += kept;
  return kept < size ? 1 : 0;
}

// What write(user) of the C API writes, as pieces of bytes, up to limit
// bytes; status is the write call's.
function written(write, limit = Infinity) {
  const user = nextText;
  nextText += 1;
  const text = { pieces: [], size: 0, limit };
  texts.set(user, text);
  try {
    text.status = write(user);
  } finally {
    texts.delete(user);
  }
  return text;
}

let module = null;
let layout = null; // the records' layout and the name forms, as the module gives them
let scratch = 0; // room for a bank, a name's screen form, and a pointer
const ready = createVantrel({
  wasmBinary: fromBase64(WASM_BASE64),
  print() {},
  printErr() {},
  readFile,
  takeText,
}).then((instance) => {
  module = instance;
  const numbers = module._malloc(4 * 16);
  const count = module._vantrelPageLayout(numbers);
  const [header, bank, signature, version, bankAddress, unknown, name, nameSize, id, entries,
    indexOffset, indexSize, blockSize, stored, screen] =
    module.HEAP32.subarray(numbers >>> 2, (numbers >>> 2) + count);
  module._free(numbers);
  layout = {
    header: { size: header, signature, version, bankAddress, unknown },
    bank: { size: bank, name, nameSize, id, entries, indexOffset, indexSize, blockSize },
    forms: { stored, screen }, // names as stored, and in the screen form for UTF-8
  };
  scratch = module._malloc(layout.bank.size + 4 * 64 + 8);
});

const decoder = new TextDecoder();
const int32 = (at) => module.HEAP32[at >>> 2];
const uint32 = (at) => module.HEAPU32[at >>> 2];
const cString = (at) => decoder.decode(module.HEAPU8.subarray(at, module.HEAPU8.indexOf(0, at)));
const statusName = (status) => cString(module._vantrel_status_name(status) >>> 0);
const statusMessage = (status) => cString(module._vantrel_status_message(status) >>> 0);

// The screen form of size bytes at pointer.
function screenForm(pointer, size) {
  const out = scratch + layout.bank.size + 8;
  const shown = module._vantrel_screen_name(pointer, size, layout.forms.screen, out) >>> 0;
  return decoder.decode(module.HEAPU8.subarray(out >>> 0, (out >>> 0) + shown));
}

// A name given as text (a file's name, say), in its screen form.
function screenText(text) {
  const bytes = new TextEncoder().encode(text);
  const name = module._malloc(bytes.length + 1);
  const out = module._malloc(4 * bytes.length + 1);
  module.HEAPU8.set(bytes, name >>> 0);
  const end = module._vantrel_screen_name(name, bytes.length, layout.forms.screen, out) >>> 0;
  const shown = decoder.decode(module.HEAPU8.subarray(out >>> 0, (out >>> 0) + end));
  module._free(name);
  module._free(out);
  return shown;
}

// The archive whose records stand in the module's memory, and its order.
let current = null;

function releaseOrder() {
  if (current?.order) module._vantrelPageOrderRelease(current.order);
  if (current) current.order = 0;
}

function release() {
  releaseOrder();
  if (current) module._vantrel_close(current.archive);
  current = null;
  device.file = null;
  device.bytes = new Uint8Array(0);
}

// The cells of the rows at places first to last (not included) of the table
// as it is ordered: number, name as shown, ID, entries, index offset, block
// size.
function rowCells(first, last) {
  if (!current) return [];
  const { archive, order, shown: count } = current;
  const bank = scratch;
  const orderData = order ? module._vantrelPageOrderData(order) >>> 0 : 0;
  const fields = layout.bank;
  const cells = [];
  const end = Math.min(last, count);
  for (let place = Math.max(first, 0); place < end; place += 1) {
    const index = orderData ? module.HEAPU32[(orderData >>> 2) + place] : place;
    module._vantrel_archive_banks(archive, index, 1, bank);
    cells.push([String(index + 1), screenForm(uint32(bank + fields.name), uint32(bank + fields.nameSize)),
      String(int32(bank + fields.id)), String(int32(bank + fields.entries)),
      String(int32(bank + fields.indexOffset)), String(int32(bank + fields.blockSize))]);
  }
  return cells;
}

function headerOf(archive) {
  const at = module._vantrel_archive_header(archive) >>> 0;
  const fields = layout.header;
  return {
    signature: decoder.decode(module.HEAPU8.subarray(at + fields.signature, at + fields.signature + 4)),
    version: int32(at + fields.version),
    bankAddress: int32(at + fields.bankAddress),
    unknown: int32(at + fields.unknown),
  };
}

// The report as the console prints it, names in form: the header's lines,
// then the listing, or the failure's message; up to limit bytes.
function report(form, limit = Infinity) {
  const { archive, status, count } = current;
  const encoded = (text) => ({ pieces: [new TextEncoder().encode(text)], whole: true });
  if (!archive) return encoded(statusMessage(status));
  const writer = module._vantrelPageWriter();
  const header = written((user) => module._vantrel_write_header(archive, writer, user), limit);
  if (status !== 0) {
    return { pieces: [...header.pieces, ...encoded(statusMessage(status)).pieces], whole: true };
  }
  const banks = written((user) => module._vantrel_write_banks(archive, 0, count, form, writer, user),
    limit - header.size);
  return { pieces: [...header.pieces, ...banks.pieces], whole: banks.status === 0 };
}

function list({ id, run, file, first, last }) {
  release();
  device.file = file;
  device.error = null;
  const out = scratch;
  const opened = module._vantrelPageOpen(file.size, out);
  const archive = uint32(out);
  if (archive) {
    // The header shows while the table is read.
    self.postMessage({ type: 'header', id, header: headerOf(archive) });
  }
  const status = archive ? module._vantrel_read_banks(archive) : opened;
  if (device.error) {
    // The browser would not give the file's bytes: its reason, not the
    // library's word on a read error.
    module._vantrel_close(archive);
    return { status: 1, unreadable: `(The browser's reason: ${device.error.name}.)` };
  }
  const count = status === 0 ? module._vantrel_archive_bank_count(archive) >>> 0 : 0;
  current = { run, archive, status, order: 0, count, shown: count };
  const text = report(layout.forms.screen, TEXT_LIMIT);
  return {
    status: status === 0 ? 0 : 1,
    tooLarge: statusName(status) === 'out_of_memory',
    message: status === 0 ? null : statusMessage(status),
    header: archive ? headerOf(archive) : null,
    count: status === 0 ? count : null,
    text: decoder.decode(concat(text.pieces)),
    textComplete: text.whole,
    cells: status === 0 ? rowCells(first, last) : null,
  };
}

function concat(pieces) {
  const whole = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

// Orders and filters the banks; the number shown, or -1 when the order could
// not be held in memory.
function order({ key, descending, filter }) {
  const needle = new TextEncoder().encode(filter);
  const keyName = new TextEncoder().encode(`${key}\0`);
  const at = module._malloc(needle.length + keyName.length);
  module.HEAPU8.set(needle, at >>> 0);
  module.HEAPU8.set(keyName, (at >>> 0) + needle.length);
  const made = module._vantrelPageOrder(current.archive, at + needle.length, descending ? 1 : 0, at,
    needle.length) >>> 0;
  module._free(at);
  if (!made) return -1;
  releaseOrder();
  current.order = made;
  return module._vantrelPageOrderCount(made) >>> 0;
}

// Each answer carries the id of the question, so that the page can set aside
// answers for a run or an order it has left.
function answer(data) {
  switch (data.type) {
    case 'name':
      return { name: screenText(data.name) };
    case 'list':
      return list(data);
    case 'report': {
      if (!current || current.run !== data.run) return { report: null };
      const whole = report(layout.forms.stored);
      return { report: whole.whole ? new Blob(whole.pieces, { type: 'text/plain' }) : null };
    }
    case 'order': {
      const shown = order(data);
      if (shown < 0) return { failed: true };
      current.shown = shown;
      return { count: shown, cells: rowCells(data.first, data.last) };
    }
    case 'rows':
      return { cells: rowCells(data.first, data.last) };
    default:
      throw new Error(`no such question: ${data.type}`);
  }
}

// Questions are answered in the order they come, once the module is ready.
self.onmessage = async ({ data }) => {
  let reply;
  try {
    await ready;
    reply = answer(data);
  } catch (error) {
    // Not an outcome of the library, which reports its own failures: the
    // module itself stopped, or the page's side ran out of room.
    reply = { failed: true, reason: String(error) };
  }
  self.postMessage({ type: data.type, id: data.id, ...reply });
};
