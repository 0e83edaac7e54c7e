// The page's worker: opens the chosen file with the npm package's reader
// (openArchive and the Archive it gives), read by position a slice at a time,
// and answers the page's questions from the reader's records: the header (as
// soon as it is read, before the table) and how far the table's read has
// got, which banks in which order, the rows on screen, and the report for the
// text view, Copy and the download, which the library writes. The page
// script puts this module after the library's module, vantrel-module.js, and
// the package's reader (archive.js), whose functions it builds on.
// Beyond the reader, the page's own entry into the module (WebEntry.cpp),
// which the module's JavaScript side calls for it, orders and filters the
// banks a step at a time, measures the columns, and keeps a folder's names
// for the search across its archives. The worker reads none of the module's
// memory itself.
/* global blobSource, joinPieces, library, openArchive, reportPieces, screenText, tableOf, VantrelError */

// Characters of the listing the text view takes: all of it up to this; of a
// longer one, the page shows the beginning, of at most PART_SHOWN characters,
// and is sent no more.
const TEXT_LIMIT = 1024 * 1024;
const PART_SHOWN = 64 * 1024;
// Milliseconds between two words to the page on how far a read has got: often
// enough for a bar that moves, seldom enough to cost the read nothing.
const PROGRESS_EVERY = 100;

const textDecoder = new TextDecoder();
const textEncoder = new TextEncoder();

// The archive listed last ({ run, file, archive, failure, order, shown }):
// archive is null when it did not open, failure the table's VantrelError, if
// any.
let current = null;

function releaseOrder() {
  current?.order?.release();
  if (current) current.order = null;
}

function releaseCurrent() {
  releaseOrder();
  current?.archive?.close();
  current = null;
}

// Numbers as the page shows them all: with a comma between thousands.
const grouped = new Intl.NumberFormat('en-US', { useGrouping: true, maximumFractionDigits: 0 }).format;

// The module's side of the page's entry, and the archive's own pointer in
// the module, which that takes.
function moduleOf(archive) {
  const { lib, archive: pointer } = tableOf(archive);
  return { lib, pointer };
}

// The cells of the rows at places first to last (not included) of the table
// as it is ordered: number, name as shown, ID, entries, index offset, index
// size, block size.
function rowCells(first, last) {
  if (!current?.archive) return [];
  const { archive, order, shown } = current;
  const cells = [];
  const end = Math.min(last, shown);
  for (let place = Math.max(first, 0); place < end; place += 1) {
    const index = order ? order.index(place) : place;
    const bank = archive.bank(index);
    cells.push([grouped(index + 1), archive.screenName(bank), grouped(bank.id), grouped(bank.entries),
      grouped(bank.indexOffset), grouped(bank.indexSize), grouped(bank.blockSize)]);
  }
  return cells;
}

// The report as the console prints it, names in form, up to limit bytes.
function report(form, limit = Infinity) {
  const { archive, failure } = current;
  if (!archive) return { pieces: [textEncoder.encode(failure.message)], whole: true };
  return reportPieces(archive, form, limit);
}

// Of the file's bytes from the bank address on, those read before the table
// is, all at once: the browser reads slices asked for together side by side,
// several times faster than one at a time, which the library's reads of the
// table, made as it goes, must be. Past these, the table is read as it goes.
const AHEAD_BYTES = 64 * 1024 * 1024;
const AHEAD_SLICE = 4 * 1024 * 1024;
// The table's count of banks, four bytes, and the least bytes an entry
// takes (an empty name's zero byte, the skipped byte and five 32-bit fields):
// a count the file cannot hold is refused before any entry is read, and
// nothing is read ahead for it.
const COUNT_SIZE = 4;
const LEAST_ENTRY = 22;
// Of a table, the bytes read ahead for each bank its count claims: an entry
// whose name takes 42 bytes. Past those, a table of longer names is read as
// it goes.
const AHEAD_ENTRY = 64;

// The source of file, which tells the page now and then, once watch(header)
// has been called, how many bytes of the bank table the library has read:
// from the header's bank address to the furthest byte read, out of those from
// there to the file's end, which the table ends at or before. Until then,
// each read takes just the bytes asked for: the header's. readAhead() then
// reads the first of the table's bytes at once, which the reads of the table
// take from memory.
function watchedSource(file, id) {
  const source = blobSource(file);
  const { read: readFile } = source;
  let watching = false;
  let ahead = null; // { start, end, slices }: bytes read ahead, from start on, AHEAD_SLICE a slice
  // The bytes at position, from those read ahead when they hold them all.
  const read = (position, into) => {
    if (!watching) {
      const bytes = new FileReaderSync().readAsArrayBuffer(file.slice(position, position + into.length));
      into.set(new Uint8Array(bytes));
      return bytes.byteLength;
    }
    if (ahead === null || position < ahead.start || position + into.length > ahead.end) return readFile(position, into);
    for (let copied = 0; copied < into.length;) {
      const from = position + copied - ahead.start;
      const slice = ahead.slices[Math.floor(from / AHEAD_SLICE)];
      const part = slice.subarray(from % AHEAD_SLICE, from % AHEAD_SLICE + into.length - copied);
      into.set(part, copied);
      copied += part.length;
    }
    return into.length;
  };
  let start = 0;
  let total = 0;
  let furthest = 0;
  let last = performance.now();
  source.readAhead = async () => {
    if (start < 0 || file.size - start < COUNT_SIZE) return;
    const count = new DataView(new FileReaderSync().readAsArrayBuffer(file.slice(start, start + COUNT_SIZE)))
      .getInt32(0, true);
    if (count <= 0 || (file.size - start - COUNT_SIZE) / LEAST_ENTRY < count) return;
    const end = Math.min(start + AHEAD_BYTES, file.size, start + COUNT_SIZE + count * AHEAD_ENTRY);
    const slices = [];
    for (let at = start; at < end; at += AHEAD_SLICE) {
      slices.push(file.slice(at, Math.min(at + AHEAD_SLICE, end)).arrayBuffer());
    }
    const read = (await Promise.all(slices)).map((slice) => new Uint8Array(slice));
    if (read.reduce((size, slice) => size + slice.length, 0) === end - start) ahead = { start, end, slices: read };
  };
  // Nothing is read after the table.
  source.done = () => {
    ahead = null;
  };
  source.read = (position, into) => {
    const got = read(position, into);
    if (total === 0) return got;
    furthest = Math.max(furthest, position + got);
    const now = performance.now();
    if (now - last >= PROGRESS_EVERY) {
      last = now;
      self.postMessage({ type: 'progress', id, read: Math.min(furthest - start, total), total });
    }
    return got;
  };
  source.watch = (header) => {
    watching = true;
    start = header.bankAddress;
    furthest = start;
    total = start < 0 ? 0 : Math.max(file.size - start, 0);
  };
  return source;
}

// The browser would not give the file's bytes: its reason, not the library's
// word on a read error.
const unreadable = (error) => ({ status: 1, unreadable: `(The browser's reason: ${error.cause.name}.)` });

async function list({ id, run, orderId, file, first, last }) {
  making?.giveUp();
  releaseCurrent();
  const source = watchedSource(file, id);
  let archive;
  try {
    archive = await openArchive(file, false, () => ({ source, name: file.name }));
  } catch (error) {
    if (!(error instanceof VantrelError)) throw error;
    if (error.cause !== undefined) return unreadable(error);
    current = { run, file, archive: null, failure: error, order: null, orderId, shown: 0 };
    const text = report('screen');
    return {
      status: 1, tooLarge: error.code === 'out_of_memory', message: error.message, code: error.code, header: null,
      count: null,
      text: textDecoder.decode(joinPieces(text.pieces)), textComplete: true, cells: null,
    };
  }
  // The header shows while the table is read, and then how far that has got.
  self.postMessage({ type: 'header', id, header: archive.header });
  source.watch(archive.header);
  let failure = null;
  try {
    try {
      await source.readAhead();
    } catch {
      // The table's reads meet the same failure, and say it.
    }
    await archive.readBanks();
  } catch (error) {
    source.done();
    if (!(error instanceof VantrelError)) throw error;
    if (error.cause !== undefined) {
      archive.close();
      return unreadable(error);
    }
    failure = error;
  }
  source.done();
  current = { run, file, archive, failure, order: null, orderId, shown: archive.bankCount };
  const text = report('screen', TEXT_LIMIT);
  return {
    status: failure ? 1 : 0,
    tooLarge: failure?.code === 'out_of_memory',
    message: failure ? failure.message : null,
    code: failure ? failure.code : null,
    header: archive.header,
    count: failure ? null : archive.bankCount,
    text: text.whole ? textDecoder.decode(joinPieces(text.pieces)) : beginning(text.pieces, PART_SHOWN),
    textComplete: text.whole,
    cells: failure ? null : rowCells(first, last),
    widths: failure ? null : widths(archive),
  };
}

// The first size characters of the text written in pieces, or all of it.
function beginning(pieces, size) {
  const decoder = new TextDecoder();
  let text = '';
  for (const piece of pieces) {
    text += decoder.decode(piece, { stream: true });
    if (text.length >= size) return text.slice(0, size);
  }
  return text + decoder.decode();
}

// The most characters each column's values take as the table shows them:
// the bank's number, then the five fields.
function widths(archive) {
  const { lib, pointer } = moduleOf(archive);
  const ranges = lib.ranges(pointer) ?? Array(10).fill(0);
  const fields = Array.from({ length: 5 }, (_, place) =>
    Math.max(width(ranges[2 * place]), width(ranges[2 * place + 1])));
  return [width(Math.max(archive.bankCount, 1)), ...fields];
}

// A number's width as the page shows it, in widths of a digit: a comma
// or a minus sign takes about half of one, and a quarter more is kept spare.
function width(value) {
  const text = grouped(value);
  const narrow = (text.match(/[,-]/g) ?? []).length;
  return text.length - narrow / 2 + 0.25;
}

// The order being made, if any: the question it answers, and how to give it up.
let making = null;

// Lets the worker look at the page's questions: a new order, Cancel, rows.
const channel = new MessageChannel();
const waiting = [];
channel.port1.onmessage = () => waiting.shift()?.();
const pause = () => new Promise((resume) => {
  waiting.push(resume);
  channel.port2.postMessage(null);
});

// Milliseconds of work between two looks at the page's questions.
const SLICE = 8;

// Orders and filters the banks a slice at a time, telling the page how far
// it has got; an order asked for later, or Cancel, gives it up. Its answer:
// the number shown and the first rows, or that it was given up or could not
// be held in memory. The order itself is one of the page's entry, read as
// the rows are drawn.
async function order({ id, orderId, key, descending, filter, first, last }) {
  making?.giveUp();
  if (!current?.archive || current.failure) return { gaveUp: true };
  const { lib, pointer } = moduleOf(current.archive);
  const made = lib.orderInSteps(pointer, key, descending, filter);
  if (!made) return { failed: true };
  const run = current;
  const job = { gaveUp: false };
  job.giveUp = () => { job.gaveUp = true; };
  making = job;
  let told = performance.now();
  let step = 0;
  for (;;) {
    const slice = performance.now();
    do step = made.step(65536);
    while (step === 0 && performance.now() - slice < SLICE);
    if (step !== 0) break;
    if (performance.now() - told >= PROGRESS_EVERY) {
      told = performance.now();
      self.postMessage({ type: 'progress', id, done: made.progress(), total: 1000 });
    }
    await pause();
    if (job.gaveUp || run !== current) break;
  }
  if (making === job) making = null;
  if (step !== 1 || run !== current) {
    made.release();
    return step === -1 ? { failed: true } : { gaveUp: true };
  }
  releaseOrder();
  const count = made.count();
  current.order = { count, index: (place) => made.index(place), release: () => made.release() };
  current.orderId = orderId;
  current.shown = count;
  return { count, orderId, cells: rowCells(first, last) };
}

// The archives of a folder (or of several files chosen at once): each one's
// header and bank count, or its failure, and its banks' names, which the
// search across them looks in. The archives themselves are closed.
let folder = [];

function releaseFolder() {
  for (const { names } of folder) names?.release();
  folder = [];
}

// Reads each file as an archive, telling the page now and then how many
// have been read. held: the bytes the names and summaries take.
async function archives({ id, files, names = [] }) {
  making?.giveUp();
  releaseCurrent();
  releaseFolder();
  let told = performance.now();
  let held = 0;
  const summaries = [];
  for (const [place, file] of files.entries()) {
    if (performance.now() - told >= PROGRESS_EVERY) {
      told = performance.now();
      self.postMessage({ type: 'progress', id, read: place, total: files.length });
    }
    const summary = { header: null };
    const kept = { names: null, count: 0 };
    let archive = null;
    try {
      archive = await openArchive(file, false, () => ({ source: blobSource(file), name: file.name }));
      summary.header = archive.header;
      await archive.readBanks();
      summary.count = archive.bankCount;
      const { lib, pointer } = moduleOf(archive);
      kept.names = lib.nameList(pointer);
      kept.count = summary.count;
      if (kept.names) held += kept.names.size;
      else Object.assign(summary, { code: 'out_of_memory', message: 'Error: Out of memory' });
    } catch (error) {
      if (!(error instanceof VantrelError)) throw error;
      if (error.cause !== undefined) {
        Object.assign(summary, { code: 'unreadable', message: `The browser could not read this file (${error.cause.name}).` });
      } else {
        Object.assign(summary, { code: error.code, message: error.message });
      }
    }
    archive?.close();
    folder.push(kept);
    held += 64; // the summary's own record
    summaries.push(summary);
  }
  const shown = await Promise.all(names.map((name) => screenText(textEncoder.encode(name))));
  return { summaries, held, names: shown };
}

// The banks whose name holds filter, across the folder's archives, in their
// order and each archive's table order: at most limit of them, with the
// number of all.
function find({ filter, limit }) {
  const room = 4096;
  const matches = [];
  let total = 0;
  folder.forEach(({ names, count }, archive) => {
    if (!names) return;
    for (let from = 0; from < count;) {
      const found = names.find(filter, from, room);
      if (!found) break;
      for (const [bank, name] of found.matches) {
        if (matches.length >= limit) break;
        matches.push([archive, bank, name]);
      }
      total += found.matches.length;
      from = found.next;
    }
  });
  return { matches, total };
}

// What vantrel-list --json FILE prints for the archive listed, FILE being
// name: its records, or the error object of its failure.
function json(name) {
  const { archive, failure } = current;
  if (archive) return archive.json(name);
  // Opening failed: the error object alone, which the reader gives only of
  // an archive, from the C API.
  const lib = library();
  let status = 1;
  while (status <= lib.layout.status.argument && lib.statusName(status) !== failure.code) status += 1;
  return textOf(lib, lib.jsonError(textEncoder.encode(name), status));
}

// What vantrel-list --csv FILE prints for the archive listed, FILE being
// name: the header row, then its rows; the header row alone when it could
// not be listed.
function csv(name) {
  const { archive, failure } = current;
  if (archive && !failure) return archive.csv(name);
  const lib = library();
  return textOf(lib, lib.csvHeader());
}

// The text a write through the C API wrote, or null when it failed.
function textOf(lib, text) {
  return text.status === lib.layout.status.ok ? textDecoder.decode(joinPieces(text.pieces)) : null;
}

const forms = { json: { write: json, type: 'application/json' }, csv: { write: csv, type: 'text/csv' } };

// An entry's bytes the detail view shows whole; of a longer one (a long name,
// the most of it dropped), the first of them and its last lines.
const ENTRY_WHOLE = 4096;
const ENTRY_HEAD = 1024;
// An entry's bytes after its name: the zero byte, the skipped byte and the
// five 32-bit fields.
const ENTRY_AFTER_NAME = 22;

// The bank at place in the order shown, where its entry stands in the file,
// and the entry's bytes, sliced from the file there: { offset, size, parts },
// each part { at, bytes } with at counted from the entry's start; of a long
// entry the part between its first bytes and its last line or two is left
// out. The row's cells come too, as the table shows them.
function entry({ place, orderId }) {
  if (!current?.archive || current.failure || orderId !== current.orderId || place < 0 || place >= current.shown) {
    return { entry: null };
  }
  const { archive, order, file } = current;
  const index = order ? order.index(place) : place;
  const bank = archive.bank(index);
  const size = bank.storedNameSize + ENTRY_AFTER_NAME;
  const spans = size <= ENTRY_WHOLE ? [[0, size]]
    : [[0, ENTRY_HEAD], [Math.floor((size - ENTRY_AFTER_NAME) / 16) * 16 - 16, size]];
  const reader = new FileReaderSync();
  let parts;
  try {
    parts = spans.map(([from, to]) => ({
      at: from,
      bytes: new Uint8Array(reader.readAsArrayBuffer(file.slice(bank.offset + from, bank.offset + to))),
    }));
  } catch (error) {
    return { entry: null, unreadable: error.name };
  }
  return { entry: { index, offset: bank.offset, size, parts }, cells: rowCells(place, place + 1)[0] };
}

// Each answer carries the id of the question, so that the page can set aside
// answers for a run or an order it has left.
async function answer(data) {
  switch (data.type) {
    case 'name':
      return { name: await screenText(textEncoder.encode(data.name)) };
    case 'list':
      return list(data);
    case 'report': {
      if (!current || current.run !== data.run) return { report: null };
      const whole = report('stored');
      return { report: whole.whole ? new Blob(whole.pieces, { type: 'text/plain' }) : null };
    }
    // Whether the listing in its screen form, as the text view shows it,
    // takes at most limit bytes; and that listing, for Copy, when it does.
    case 'copyable':
      if (!current || current.run !== data.run) return { copyable: false };
      return { copyable: report('screen', data.limit).whole };
    case 'copy': {
      if (!current || current.run !== data.run) return { copy: null };
      const shown = report('screen', data.limit);
      return { copy: shown.whole ? new Blob(shown.pieces, { type: 'text/plain' }) : null };
    }
    case 'form': {
      if (!current || current.run !== data.run) return { text: null };
      const { write, type } = forms[data.form];
      const text = write(data.name);
      return { text: text === null ? null : new Blob([text], { type }) };
    }
    case 'stop-order':
      making?.giveUp();
      return {};
    case 'archives':
      return archives(data);
    case 'find':
      return find(data);
    case 'rows':
      return { orderId: current?.orderId ?? 0, cells: rowCells(data.first, data.last) };
    case 'entry':
      return entry(data);
    default:
      throw new Error(`no such question: ${data.type}`);
  }
}

// Not an outcome of the library, which reports its own failures: the module
// itself stopped, or the page's side ran out of room.
const stopped = (error) => ({ failed: true, reason: String(error) });

// Questions are answered one after another, in the order they come; an
// order, once started, is made between the questions that come after it,
// and answered when made.
let answered = Promise.resolve();
self.onmessage = ({ data }) => {
  answered = answered.then(async () => {
    let reply;
    try {
      if (data.type === 'order') {
        const making = order(data);
        making.then((made) => self.postMessage({ type: data.type, id: data.id, ...made }),
          (error) => self.postMessage({ type: data.type, id: data.id, ...stopped(error) }));
        return;
      }
      reply = await answer(data);
    } catch (error) {
      reply = stopped(error);
    }
    self.postMessage({ type: data.type, id: data.id, ...reply });
  });
};

// The library starts with the worker, before an archive is chosen.
library();
