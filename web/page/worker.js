// The page's worker: opens the chosen file with the npm package's reader
// (openArchive and the Archive it gives), read by position a slice at a time,
// and answers the page's questions from the reader's records: the header (as
// soon as it is read, before the table) and how far the table's read has
// got, which banks in which order, the rows on screen, and the report for the
// text view, Copy and the download, which the library writes. The page
// script puts this module after the library's module, vantrel-module.js, and
// the package's reader (archive.js), whose functions it builds on.
/* global blobSource, joinPieces, openArchive, orderBanks, reportPieces, screenText, VantrelError */

// Characters of the listing the text view takes: all of it up to this.
const TEXT_LIMIT = 1024 * 1024;
// Milliseconds between two words to the page on how far a read has got: often
// enough for a bar that moves, seldom enough to cost the read nothing.
const PROGRESS_EVERY = 100;

const textDecoder = new TextDecoder();
const textEncoder = new TextEncoder();

// The archive listed last ({ run, archive, failure, order, shown }): archive
// is null when it did not open, failure the table's VantrelError, if any.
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

// The cells of the rows at places first to last (not included) of the table
// as it is ordered: number, name as shown, ID, entries, index offset, block
// size.
function rowCells(first, last) {
  if (!current?.archive) return [];
  const { archive, order, shown } = current;
  const cells = [];
  const end = Math.min(last, shown);
  for (let place = Math.max(first, 0); place < end; place += 1) {
    const index = order ? order.index(place) : place;
    const bank = archive.bank(index);
    cells.push([String(index + 1), archive.screenName(bank), String(bank.id), String(bank.entries),
      String(bank.indexOffset), String(bank.blockSize)]);
  }
  return cells;
}

// The report as the console prints it, names in form, up to limit bytes.
function report(form, limit = Infinity) {
  const { archive, failure } = current;
  if (!archive) return { pieces: [textEncoder.encode(failure.message)], whole: true };
  return reportPieces(archive, form, limit);
}

// The source of file, which tells the page now and then, once watch(header)
// has been called, how many bytes of the bank table the library has read:
// from the header's bank address to the furthest byte read, out of those from
// there to the file's end, which the table ends at or before.
function watchedSource(file, id) {
  const source = blobSource(file);
  const { read } = source;
  let start = 0;
  let total = 0;
  let furthest = 0;
  let last = performance.now();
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
    start = header.bankAddress;
    furthest = start;
    total = start < 0 ? 0 : Math.max(file.size - start, 0);
  };
  return source;
}

// The browser would not give the file's bytes: its reason, not the library's
// word on a read error.
const unreadable = (error) => ({ status: 1, unreadable: `(The browser's reason: ${error.cause.name}.)` });

async function list({ id, run, file, first, last }) {
  releaseCurrent();
  const source = watchedSource(file, id);
  let archive;
  try {
    archive = await openArchive(file, false, () => ({ source, name: file.name }));
  } catch (error) {
    if (!(error instanceof VantrelError)) throw error;
    if (error.cause !== undefined) return unreadable(error);
    current = { run, archive: null, failure: error, order: null, shown: 0 };
    const text = report('screen');
    return {
      status: 1, tooLarge: error.code === 'out_of_memory', message: error.message, header: null, count: null,
      text: textDecoder.decode(joinPieces(text.pieces)), textComplete: true, cells: null,
    };
  }
  // The header shows while the table is read, and then how far that has got.
  self.postMessage({ type: 'header', id, header: archive.header });
  source.watch(archive.header);
  let failure = null;
  try {
    await archive.readBanks();
  } catch (error) {
    if (!(error instanceof VantrelError)) throw error;
    if (error.cause !== undefined) {
      archive.close();
      return unreadable(error);
    }
    failure = error;
  }
  current = { run, archive, failure, order: null, shown: archive.bankCount };
  const text = report('screen', TEXT_LIMIT);
  return {
    status: failure ? 1 : 0,
    tooLarge: failure?.code === 'out_of_memory',
    message: failure ? failure.message : null,
    header: archive.header,
    count: failure ? null : archive.bankCount,
    text: textDecoder.decode(joinPieces(text.pieces)),
    textComplete: text.whole,
    cells: failure ? null : rowCells(first, last),
  };
}

// Orders and filters the banks; the number shown, or -1 when the order could
// not be held in memory.
function order({ key, descending, filter }) {
  const made = orderBanks(current.archive, key, descending, filter);
  if (!made) return -1;
  releaseOrder();
  current.order = made;
  return made.count;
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

// Questions are answered one after another, in the order they come.
let answered = Promise.resolve();
self.onmessage = ({ data }) => {
  answered = answered.then(async () => {
    let reply;
    try {
      reply = await answer(data);
    } catch (error) {
      // Not an outcome of the library, which reports its own failures: the
      // module itself stopped, or the page's side ran out of room.
      reply = { failed: true, reason: String(error) };
    }
    self.postMessage({ type: data.type, id: data.id, ...reply });
  });
};
