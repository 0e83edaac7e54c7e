// The page's worker: runs the reader on an archive and answers the table's
// questions (which banks, in which order, and the rows on screen), so that
// the page never waits.
/* global createVantrel, WASM_BASE64, shownName */
'use strict';

const ROW_WORDS = 6; // name offset, name size, id, entries, index offset, block size
const ARCHIVE_PATH = '/archive';
const TEXT_LIMIT = 1024 * 1024; // bytes of the listing the page shows in full

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const ready = createVantrel({
  wasmBinary: fromBase64(WASM_BASE64),
  print() {},
  printErr() {},
});

// The run whose report and rows stand in the module's memory; the rows find
// the banks' names in the report.
let current = null;

// A run that ended before the reader could report: its message alone.
function failure(message) {
  const report = new TextEncoder().encode(message);
  return { status: 1, head: report, size: report.length, banks: null };
}

async function list({ file, orderId, rows: firstRows }) {
  const module = await ready;
  if (current) {
    module._vantrelRelease(current.run);
    current = null;
  }
  let bytes;
  try {
    // Read at once: the worker may wait, and it saves a copy of the file.
    bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
  } catch {
    bytes = null;
  }
  try {
    // A failed read is asked again, for the browser's reason.
    bytes ??= new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    // A file too large for the browser to hold, or the console's message for
    // a file it cannot open.
    return failure(error instanceof RangeError ? 'Error: Out of memory' : 'IO Error: Wrong file name?');
  }
  const archiveSize = bytes.length;
  // The file system takes the bytes over as they are, without a copy.
  module.FS.writeFile(ARCHIVE_PATH, bytes, { canOwn: true });
  bytes = null;
  const path = module._malloc(ARCHIVE_PATH.length + 1);
  module.stringToUTF8(ARCHIVE_PATH, path, ARCHIVE_PATH.length + 1);
  const run = module._vantrelRun(path, archiveSize);
  module._free(path);
  module.FS.unlink(ARCHIVE_PATH);
  if (run === 0) {
    return failure('Error: Out of memory');
  }
  const status = module._vantrelStatus(run);
  const heap = module.HEAPU8.buffer;
  const report = new Uint8Array(heap, module._vantrelReport(run), module._vantrelReportSize(run));
  const split = module._vantrelSplit(run) === 1;
  const count = module._vantrelBankCount(run);
  current = {
    run,
    report,
    names: report,
    rows: split ? new Int32Array(heap, module._vantrelBanks(run), count * ROW_WORDS) : null,
    shownNames: null,
    order: null, // the banks in the order the table shows them; null: table order
    orderId, // the page's number for the order above
  };
  // The page gets the report's beginning for its text view (the whole of it
  // when it is short), and the rest only when it asks to save or copy it; the
  // table asks for the rows it shows.
  return {
    status,
    head: report.slice(0, TEXT_LIMIT),
    size: report.length,
    banks: split ? count : null,
    orderId,
    firstCells: split ? rowCells(0, firstRows) : null,
  };
}

// Each bank's name as the table shows it, lower-cased, for the filter.
function filterNames() {
  if (!current.shownNames) {
    const { names, rows } = current;
    const count = rows.length / ROW_WORDS;
    const shown = new Array(count);
    for (let i = 0; i < count; i += 1) {
      shown[i] = shownName(names, rows[i * ROW_WORDS], rows[i * ROW_WORDS + 1]).toLowerCase();
    }
    current.shownNames = shown;
  }
  return current.shownNames;
}

function compareNames(names, rows) {
  return (a, b) => {
    let x = rows[a * ROW_WORDS];
    let y = rows[b * ROW_WORDS];
    const xEnd = x + rows[a * ROW_WORDS + 1];
    const yEnd = y + rows[b * ROW_WORDS + 1];
    for (; x < xEnd && y < yEnd; x += 1, y += 1) {
      if (names[x] !== names[y]) return names[x] - names[y];
    }
    return (xEnd - x) - (yEnd - y);
  };
}

const FIELD = { id: 2, numEntries: 3, indexStart: 4, blockSize: 5 };

// The banks that pass the filter, in the order asked for; ties keep table order.
// Null for every bank in table order.
function order({ key, descending, filter }) {
  const { names, rows } = current;
  const count = rows.length / ROW_WORDS;
  if (key === 'order' && !descending && !filter) return null;
  let picked;
  if (filter) {
    const shown = filterNames();
    const wanted = filter.toLowerCase();
    picked = new Uint32Array(count);
    let kept = 0;
    for (let i = 0; i < count; i += 1) {
      if (shown[i].includes(wanted)) picked[kept++] = i;
    }
    picked = picked.slice(0, kept);
  } else {
    picked = new Uint32Array(count);
    for (let i = 0; i < count; i += 1) picked[i] = i;
  }
  const sign = descending ? -1 : 1;
  let compare = null;
  if (key === 'name') {
    const byName = compareNames(names, rows);
    compare = (a, b) => sign * byName(a, b) || a - b;
  } else if (key in FIELD) {
    const field = FIELD[key];
    compare = (a, b) => sign * (rows[a * ROW_WORDS + field] - rows[b * ROW_WORDS + field]) || a - b;
  } else if (descending) {
    picked.reverse();
  }
  if (compare) picked.sort(compare);
  return picked;
}

// The cells of the rows at places first to last (not included) of the table
// as it is ordered: number, name as shown, ID, entries, index offset, block size.
function rowCells(first, last) {
  const { names, rows, order: picked } = current;
  const cells = [];
  const end = Math.min(last, picked ? picked.length : rows.length / ROW_WORDS);
  for (let place = first; place < end; place += 1) {
    const bank = picked ? picked[place] : place;
    const at = bank * ROW_WORDS;
    cells.push([String(bank + 1), shownName(names, rows[at], rows[at + 1]), String(rows[at + 2]),
      String(rows[at + 3]), String(rows[at + 4]), String(rows[at + 5])]);
  }
  return cells;
}

self.onmessage = async ({ data }) => {
  if (data.type === 'list') {
    let result;
    try {
      result = await list(data);
    } catch (error) {
      // Not an outcome of the reader (which reports its own failures): the
      // page itself ran out of room, or its module stopped.
      result = failure(error instanceof RangeError ? 'Error: Out of memory'
        : `The page could not list this archive (${error}).`);
    }
    self.postMessage({ type: 'listed', id: data.id, ...result }, [result.head.buffer]);
  } else if (data.type === 'report' && current) {
    const report = new Blob([current.report], { type: 'text/plain' });
    self.postMessage({ type: 'report', id: data.id, report });
  } else if (data.type === 'order' && current && current.rows) {
    current.order = order(data);
    current.orderId = data.id;
    const count = current.order ? current.order.length : current.rows.length / ROW_WORDS;
    self.postMessage({ type: 'ordered', id: data.id, count });
  } else if (data.type === 'rows' && current && current.rows) {
    self.postMessage({
      type: 'rows', orderId: current.orderId, first: data.first,
      cells: rowCells(data.first, data.last),
    });
  }
};
