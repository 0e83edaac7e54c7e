// The page's worker: opens the chosen file with the library's C API, read by
// position a slice at a time, and answers the page's questions from the
// library's records: the header (as soon as it is read, before the table)
// and how far the table's read has got, which banks in which order, the rows
// on screen, and the report for the text view, Copy and the download, which
// the library writes. The page script puts this module after the library's
// module, vantrel-module.js, whose JavaScript side (loadVantrel, blobSource,
// joinPieces) it builds on.
/* global loadVantrel, blobSource, joinPieces */

// Characters of the listing the text view takes: all of it up to this.
const TEXT_LIMIT = 1024 * 1024;
// Milliseconds between two words to the page on how far a read has got: often
// enough for a bar that moves, seldom enough to cost the read nothing.
const PROGRESS_EVERY = 100;

let vantrel = null; // the library, as loadVantrel gives it
let module = null;
let layout = null; // the records' layout, the name forms and the codes, as the module gives them
let bank = 0; // room for one bank's record
const ready = loadVantrel().then((library) => {
  vantrel = library;
  ({ module, layout } = library);
  bank = module._malloc(layout.bank.size);
});

const decoder = new TextDecoder();
const int32 = (at) => module.HEAP32[at >>> 2];
const uint32 = (at) => module.HEAPU32[at >>> 2];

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
}

// Numbers as the page shows them all: with a comma between thousands.
const grouped = new Intl.NumberFormat('en-US', { useGrouping: true, maximumFractionDigits: 0 }).format;

// The cells of the rows at places first to last (not included) of the table
// as it is ordered: number, name as shown, ID, entries, index offset, index
// size, block size.
function rowCells(first, last) {
  if (!current) return [];
  const { archive, order, shown: count } = current;
  const orderData = order ? module._vantrelPageOrderData(order) >>> 0 : 0;
  const fields = layout.bank;
  const cells = [];
  const end = Math.min(last, count);
  for (let place = Math.max(first, 0); place < end; place += 1) {
    const index = orderData ? module.HEAPU32[(orderData >>> 2) + place] : place;
    module._vantrel_archive_banks(archive, index, 1, bank);
    cells.push([grouped(index + 1), vantrel.screenNameAt(uint32(bank + fields.name), uint32(bank + fields.nameSize)),
      grouped(int32(bank + fields.id)), grouped(int32(bank + fields.entries)),
      grouped(int32(bank + fields.indexOffset)), grouped(int32(bank + fields.indexSize)),
      grouped(int32(bank + fields.blockSize))]);
  }
  return cells;
}

// The report as the console prints it, names in form, up to limit bytes.
function report(form, limit = Infinity) {
  const { archive, status } = current;
  if (!archive) return { pieces: [new TextEncoder().encode(vantrel.statusMessage(status))], whole: true };
  const text = vantrel.report(archive, status, form, limit);
  return { pieces: text.pieces, whole: text.status === layout.status.ok };
}

// Once the header is read, tells the page now and then how many bytes of the
// bank table the library has read: from the header's bank address to the
// furthest byte read, out of those from there to the file's end, which the
// table ends at or before.
function reportProgress(source, id, header) {
  const start = header.bankAddress;
  const total = Math.max(source.size - start, 0);
  if (start < 0 || total === 0) return;
  const { read } = source;
  let furthest = start;
  let last = performance.now();
  source.read = (position, into) => {
    const got = read(position, into);
    furthest = Math.max(furthest, position + got);
    const now = performance.now();
    if (now - last >= PROGRESS_EVERY) {
      last = now;
      self.postMessage({ type: 'progress', id, read: Math.min(furthest - start, total), total });
    }
    return got;
  };
}

function list({ id, run, orderId, file, first, last }) {
  making?.giveUp();
  release();
  const source = blobSource(file);
  const { status: opened, archive, user } = vantrel.open(source);
  if (archive) {
    // The header shows while the table is read, and then how far that has got.
    const header = vantrel.header(archive);
    self.postMessage({ type: 'header', id, header });
    reportProgress(source, id, header);
  }
  const status = archive ? module._vantrel_read_banks(archive) : opened;
  vantrel.letGo(user);
  if (source.error) {
    // The browser would not give the file's bytes: its reason, not the
    // library's word on a read error.
    module._vantrel_close(archive);
    return { status: 1, unreadable: `(The browser's reason: ${source.error.name}.)` };
  }
  const { ok } = layout.status;
  const count = status === ok ? module._vantrel_archive_bank_count(archive) >>> 0 : 0;
  current = { run, archive, status, order: 0, orderId, count, shown: count };
  const text = report(layout.forms.screen, TEXT_LIMIT);
  return {
    status: status === ok ? 0 : 1,
    tooLarge: status === layout.status.outOfMemory,
    message: status === ok ? null : vantrel.statusMessage(status),
    code: status === ok ? null : statusName(status),
    header: archive ? vantrel.header(archive) : null,
    count: status === ok ? count : null,
    text: decoder.decode(joinPieces(text.pieces)),
    textComplete: text.whole,
    cells: status === ok ? rowCells(first, last) : null,
    widths: status === ok ? widths(archive, count) : null,
  };
}

// The most characters each column's values take as the table shows them:
// the bank's number, then the five fields.
function widths(archive, count) {
  const at = module._malloc(40);
  module._vantrelPageRanges(archive, at);
  const ranges = Array.from({ length: 10 }, (_, place) => int32(at + 4 * place));
  module._free(at);
  const fields = Array.from({ length: 5 }, (_, place) =>
    Math.max(width(ranges[2 * place]), width(ranges[2 * place + 1])));
  return [width(Math.max(count, 1)), ...fields];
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

// The stable name of a status: "not_bigb", say.
function statusName(status) {
  const at = module._vantrel_status_name(status) >>> 0;
  return decoder.decode(module.HEAPU8.subarray(at, module.HEAPU8.indexOf(0, at)));
}

// Orders and filters the banks a slice at a time, telling the page how far
// it has got; an order asked for later, or Cancel, gives it up. Its answer:
// the number shown and the first rows, or that it was given up or could not
// be held in memory.
async function order({ id, orderId, key, descending, filter, first, last }) {
  making?.giveUp();
  if (!current) return { gaveUp: true };
  const needle = new TextEncoder().encode(filter);
  const keyName = new TextEncoder().encode(`${key}\0`);
  const at = module._malloc(needle.length + keyName.length);
  module.HEAPU8.set(needle, at >>> 0);
  module.HEAPU8.set(keyName, (at >>> 0) + needle.length);
  const made = module._vantrelPageOrder(current.archive, at + needle.length, descending ? 1 : 0, at,
    needle.length) >>> 0;
  module._free(at);
  if (!made) return { failed: true };
  const run = current;
  const job = { id, gaveUp: false };
  job.giveUp = () => { job.gaveUp = true; };
  making = job;
  let told = performance.now();
  let step = 0;
  for (;;) {
    const slice = performance.now();
    do step = module._vantrelPageOrderStep(made, 65536);
    while (step === 0 && performance.now() - slice < SLICE);
    if (step !== 0) break;
    if (performance.now() - told >= PROGRESS_EVERY) {
      told = performance.now();
      self.postMessage({ type: 'progress', id, done: module._vantrelPageOrderProgress(made), total: 1000 });
    }
    await pause();
    if (job.gaveUp || run !== current) break;
  }
  if (making === job) making = null;
  if (step !== 1 || run !== current) {
    module._vantrelPageOrderRelease(made);
    return step === -1 ? { failed: true } : { gaveUp: true };
  }
  releaseOrder();
  current.order = made;
  current.orderId = orderId;
  current.shown = module._vantrelPageOrderCount(made) >>> 0;
  return { count: current.shown, orderId, cells: rowCells(first, last) };
}

// The archives of a folder (or of several files chosen at once): each one's
// header and bank count, or its failure, and its banks' names, which the
// search across them looks in. The archives themselves are closed.
let folder = [];

function releaseFolder() {
  for (const archive of folder) if (archive.names) module._vantrelPageNameListRelease(archive.names);
  folder = [];
}

// Reads each file as an archive, telling the page now and then how many
// have been read.
function archives({ id, files, names = [] }) {
  making?.giveUp();
  release();
  releaseFolder();
  let told = performance.now();
  let held = 0; // bytes of the names and summaries
  const summaries = files.map((file, place) => {
    if (performance.now() - told >= PROGRESS_EVERY) {
      told = performance.now();
      self.postMessage({ type: 'progress', id, read: place, total: files.length, archives: true });
    }
    const source = blobSource(file);
    const { status: opened, archive, user } = vantrel.open(source);
    const status = archive ? module._vantrel_read_banks(archive) : opened;
    vantrel.letGo(user);
    const header = archive ? vantrel.header(archive) : null;
    const { ok } = layout.status;
    const summary = { header };
    let names = 0;
    if (source.error) {
      Object.assign(summary, { code: 'unreadable', message: `The browser could not read this file (${source.error.name}).` });
    } else if (status !== ok) {
      Object.assign(summary, { code: statusName(status), message: vantrel.statusMessage(status) });
    } else {
      summary.count = module._vantrel_archive_bank_count(archive) >>> 0;
      names = module._vantrelPageNameList(archive) >>> 0;
      if (!names) Object.assign(summary, { code: 'out_of_memory', message: vantrel.statusMessage(layout.status.outOfMemory) });
      else held += module._vantrelPageNameListSize(names) >>> 0;
    }
    module._vantrel_close(archive);
    folder.push({ names, count: summary.count ?? 0 });
    held += 64; // the summary's own record
    return summary;
  });
  const encoder = new TextEncoder();
  return { summaries, held, names: names.map((name) => vantrel.screenName(encoder.encode(name))) };
}

// The banks whose name holds filter, across the folder's archives, in their
// order and each archive's table order: at most limit of them, with the
// number of all.
function find({ filter, limit }) {
  const needle = new TextEncoder().encode(filter);
  const room = 4096;
  // Room for the places, the offsets, where to go on from, then the needle.
  const places = module._malloc(8 * room + 4 + needle.length) >>> 0;
  const offsets = places + 4 * room;
  const next = offsets + 4 * room;
  const at = next + 4;
  module.HEAPU8.set(needle, at);
  const matches = [];
  let total = 0;
  folder.forEach(({ names, count }, archive) => {
    if (!names) return;
    for (let from = 0; from < count;) {
      const found = module._vantrelPageNameListFind(names, at, needle.length, from, places, offsets, room, next) >>> 0;
      for (let match = 0; match < found && matches.length < limit; match += 1) {
        const name = uint32(offsets + 4 * match);
        const end = module.HEAPU8.indexOf(0, name);
        matches.push([archive, uint32(places + 4 * match), vantrel.screenNameAt(name, end - name)]);
      }
      total += found;
      from = uint32(next);
    }
  });
  module._free(places);
  return { matches, total };
}

// Each answer carries the id of the question, so that the page can set aside
// answers for a run or an order it has left.
function answer(data) {
  switch (data.type) {
    case 'name':
      return { name: vantrel.screenName(new TextEncoder().encode(data.name)) };
    case 'list':
      return list(data);
    case 'report': {
      if (!current || current.run !== data.run) return { report: null };
      const whole = report(layout.forms.stored);
      return { report: whole.whole ? new Blob(whole.pieces, { type: 'text/plain' }) : null };
    }
    // Whether the listing in its screen form, as the text view shows it,
    // takes at most limit bytes; and that listing, for Copy, when it does.
    case 'copyable':
      if (!current || current.run !== data.run) return { copyable: false };
      return { copyable: report(layout.forms.screen, data.limit).whole };
    case 'copy': {
      if (!current || current.run !== data.run) return { copy: null };
      const shown = report(layout.forms.screen, data.limit);
      return { copy: shown.whole ? new Blob(shown.pieces, { type: 'text/plain' }) : null };
    }
    case 'order':
      return order(data);
    case 'stop-order':
      making?.giveUp();
      return {};
    case 'archives':
      return archives(data);
    case 'find':
      return find(data);
    case 'rows':
      return { orderId: current?.orderId ?? 0, cells: rowCells(data.first, data.last) };
    default:
      throw new Error(`no such question: ${data.type}`);
  }
}

// Questions are answered in the order they come, once the module is ready.
self.onmessage = async ({ data }) => {
  let reply;
  try {
    await ready;
    reply = await answer(data);
  } catch (error) {
    // Not an outcome of the library, which reports its own failures: the
    // module itself stopped, or the page's side ran out of room.
    reply = { failed: true, reason: String(error) };
  }
  self.postMessage({ type: data.type, id: data.id, ...reply });
};
