// The page's worker: runs the reader on the chosen file, read by position
// through a device of its own, and answers the page's questions from the
// reader's records: the header, which banks in which order, the rows on
// screen, and the report for the text view and the download. The page script
// puts this module after the compiled reader (createVantrel) and the
// WebAssembly's bytes (WASM_BASE64).
/* global createVantrel, WASM_BASE64 */

const RECORD_WORDS = 7; // a bank's record: name pointer, count, id, entries, index offset, size, block size
// Bytes the device reads from the file at a time: a few large reads, since
// each of the browser's reads has a cost of its own.
const SLICE = 4 * 1024 * 1024;
const TOO_LARGE = 2; // the reader's status for a table this browser cannot hold

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The file the reader reads, and the slice of it last read.
const device = { file: null, start: 0, bytes: new Uint8Array(0), error: null };
// The report's parts while it is printed for a download.
let reportParts = null;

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

let module = null;
const ready = createVantrel({
  wasmBinary: fromBase64(WASM_BASE64),
  print() {},
  printErr() {},
  readFile,
  reportPart(pointer, size) {
    reportParts.push(module.HEAPU8.slice(pointer >>> 0, (pointer >>> 0) + size));
  },
}).then((instance) => {
  module = instance;
  scratch = module._malloc(4 * 64);
});

const decoder = new TextDecoder();
let scratch = 0; // room for a name's screen form

// A NUL-terminated name in the module's memory, in its screen form.
function screenName(pointer) {
  const end = module._vantrelScreenName(pointer, scratch) >>> 0;
  return decoder.decode(module.HEAPU8.subarray(scratch >>> 0, end));
}

// A name given as text (a file's name, say), in its screen form.
function screenText(text) {
  const bytes = new TextEncoder().encode(text);
  const name = module._malloc(bytes.length + 1);
  const out = module._malloc(4 * bytes.length + 1);
  module.HEAPU8.set(bytes, name >>> 0);
  module.HEAPU8[(name >>> 0) + bytes.length] = 0;
  const end = module._vantrelScreenName(name, out) >>> 0;
  const shown = decoder.decode(module.HEAPU8.subarray(out >>> 0, end));
  module._free(name);
  module._free(out);
  return shown;
}

// The run whose records stand in the module's memory.
let current = null;

function release() {
  if (current) module._vantrelRelease(current.run);
  current = null;
  device.file = null;
  device.bytes = new Uint8Array(0);
}

// The cells of the rows at places first to last (not included) of the table
// as it is ordered: number, name as shown, ID, entries, index offset, block
// size.
function rowCells(first, last) {
  if (!current) return [];
  const { run, shown: count } = current;
  const words = module.HEAP32;
  const table = module._vantrelTable(run) >>> 0;
  const orderData = module._vantrelOrderData(run) >>> 0;
  const cells = [];
  const end = Math.min(last, count);
  for (let place = Math.max(first, 0); place < end; place += 1) {
    const bank = orderData ? module.HEAPU32[(orderData >>> 2) + place] : place;
    const at = (table >>> 2) + bank * RECORD_WORDS;
    cells.push([String(bank + 1), screenName(words[at]), String(words[at + 2]), String(words[at + 3]),
      String(words[at + 4]), String(words[at + 6])]);
  }
  return cells;
}

function list({ run: id, file, first, last, widest }) {
  release();
  device.file = file;
  device.error = null;
  const run = module._vantrelRun(file.size);
  if (run === 0) return { status: 1, tooLarge: true };
  const status = module._vantrelStatus(run);
  if (device.error) {
    // The browser would not give the file's bytes: its reason, not the
    // reader's word on a device error.
    module._vantrelRelease(run);
    return { status: 1, unreadable: `(The browser's reason: ${device.error.name}.)` };
  }
  const count = status === 0 ? module._vantrelBankCount(run) : 0;
  current = { id, run, count, shown: count };
  const headerAt = module._vantrelHeader(run) >>> 0;
  const header = headerAt ? {
    signature: decoder.decode(module.HEAPU8.subarray(headerAt, headerAt + 4)),
    version: module.HEAP32[(headerAt >>> 2) + 1],
    bankAddress: module.HEAP32[(headerAt >>> 2) + 2],
    unknown: module.HEAP32[(headerAt >>> 2) + 3],
  } : null;
  const messageAt = module._vantrelMessage(run) >>> 0;
  const textAt = module._vantrelText(run) >>> 0;
  return {
    status: status === 0 ? 0 : 1,
    tooLarge: status === TOO_LARGE,
    message: messageAt ? decoder.decode(module.HEAPU8.subarray(messageAt, module.HEAPU8.indexOf(0, messageAt)))
      : null,
    header,
    count: status === 0 ? count : null,
    text: decoder.decode(module.HEAPU8.subarray(textAt, textAt + (module._vantrelTextSize(run) >>> 0))),
    textComplete: module._vantrelTextComplete(run) === 1,
    cells: status === 0 ? rowCells(first, last) : null,
    widest: status === 0 && widest ? module._vantrelWidestName(run) : 0,
  };
}

function order({ key, descending, filter }) {
  const needle = new TextEncoder().encode(filter);
  const at = module._malloc(needle.length + 1);
  module.HEAPU8.set(needle, at >>> 0);
  const shown = module._vantrelOrder(current.run, key, descending ? 1 : 0, at, needle.length);
  module._free(at);
  return shown;
}

function report() {
  reportParts = [];
  const written = module._vantrelWriteReport(current.run) === 1;
  const parts = reportParts;
  reportParts = null;
  return written ? new Blob(parts, { type: 'text/plain' }) : null;
}

// Each answer carries the id of the question, so that the page can set aside
// answers for a run or an order it has left.
function answer(data) {
  switch (data.type) {
    case 'name':
      return { name: screenText(data.name) };
    case 'list':
      return list(data);
    case 'report':
      return { report: current && current.id === data.run ? report() : null };
    case 'order': {
      const shown = order(data);
      if (shown < 0) return { failed: true };
      current.shown = shown;
      return { count: shown, cells: rowCells(data.first, data.last) };
    }
    case 'widest':
      return { widest: current && current.id === data.run ? module._vantrelWidestName(current.run) : 0 };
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
    // Not an outcome of the reader, which reports its own failures: the
    // module itself stopped, or the page's side ran out of room.
    reply = { failed: true, reason: String(error) };
  }
  self.postMessage({ type: data.type, id: data.id, ...reply });
};
