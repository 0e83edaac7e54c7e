// The page: hands the chosen archive to the worker, then shows the outcome:
// the header values, the table of banks (only the rows on screen are drawn)
// and the listing as the console prints it. The worker reads the file by
// position and keeps the reader's records; the page asks it for what it shows,
// and it tells the page how far a long read has got. A new choice, or Cancel,
// ends a read under way at once: the page ends that worker and starts another.
// The page script puts the shipped sample (SAMPLE_BASE64) before this module.
/* global SAMPLE_BASE64 */

const MAX_SPACE = 15_000_000; // pixels of scroll height, within what browsers allow
const TEXT_LIMIT = 1024 * 1024; // characters of the listing shown in full
// Of a longer listing, the part shown: laying out a whole mebibyte of text
// holds up the page's next frame for a third of a second.
const PART_SHOWN = 64 * 1024;
// The longest listing Copy puts on the clipboard, in bytes of its text as
// UTF-8 (never fewer than its characters). Chromium takes text up to the
// longest string it can hold (512 MiB) whole, but holds up the page for about
// 4 ms a MiB while it does: past this, the page would stop answering for
// longer than a person waits, and Download listing saves the listing instead.
// A listing the page does not hold whole, the worker makes when Copy is
// pressed.
const CLIPBOARD_LIMIT = 16 * 1024 * 1024;
const AROUND = 4; // rows drawn beyond the view on each side
const LEAST_ROW = 28; // pixels: no row is lower than one line of the table
const CARDS = matchMedia('(max-width: 50rem)'); // each bank a card, not a row of columns

const $ = (id) => document.getElementById(id);
const ui = {
  file: $('file'), sample: $('sample'), notice: $('notice'), announce: $('announce'), busy: $('busy'),
  progress: $('progress'), progressText: $('progress-text'),
  cancel: $('cancel'), error: $('error'), errorTitle: $('error-title'), errorText: $('error-text'),
  errorDetail: $('error-detail'), summary: $('summary'), fileName: $('file-name'), fileSize: $('file-size'),
  signature: $('signature'), version: $('version'), bankAddress: $('bank-address'), unknown: $('unknown'),
  bankCount: $('bank-count'), banks: $('banks'), filter: $('filter'), shown: $('shown'), table: $('table'),
  rows: $('rows'), space: $('rows-space'), view: $('rows-view'), noRows: $('no-rows'), text: $('text'),
  listing: $('listing'), note: $('listing-note'), copy: $('copy-listing'), copyNote: $('copy-note'),
  copied: $('copied'), download: $('download-listing'), downloadJson: $('download-json'), downloadCsv: $('download-csv'), drop: $('drop'),
  folder: $('folder'), archives: $('archives'), find: $('find'), archivesShown: $('archives-shown'),
  archiveList: $('archive-list').tBodies[0], found: $('found'), foundList: $('found-list').tBodies[0],
  foundMore: $('found-more'),
  copyRow: $('copy-row'),
  detail: $('detail'), detailTitle: $('detail-title'), detailAbout: $('detail-about'),
  detailFields: $('detail-fields').tBodies[0], detailBytes: $('detail-bytes'), detailClose: $('detail-close'),
  sorting: $('sorting'), sortProgress: $('sort-progress'), sortText: $('sort-text'), sortCancel: $('sort-cancel'),
};
const filterTools = ui.filter.parentElement;

// What the page shows now. A run is one archive read; an order is one sort
// and filter of its banks; each question to the worker has its own number.
const state = {
  runId: 0, orderId: 0, question: 0, rowsQuestion: 0, fileName: '',
  folder: null, // the archives of a folder, or of several files chosen together
  orderSeq: 0, // the last order's number; orderId is the one shown
  pending: null, // the order asked for and not yet shown: its number, question, and when it was asked
  reading: false, listed: false, count: 0, shown: 0,
  key: 'order', descending: false, filter: '', // the order shown
  asked: { key: 'order', descending: false }, // the order last asked for
  text: null, // the whole listing as the text view shows it, when the page holds all of it
  // How Copy takes the whole listing: 'held' (state.text), 'ask' (the worker
  // makes it), 'measuring' (the worker is saying whether it is too long for
  // the clipboard), 'too-long', or null while there is no listing.
  copy: null,
  copying: null, // the copy under way, and how to end it
  report: null, // the run's whole report, a promise of a Blob, once asked for
  downloadUrl: null,
  // The view: row floor(top) at its top, less that fraction of the row's
  // height above it. A pin puts a row's bottom at the view's bottom instead,
  // once that row is drawn and measured (snap: then the top row whole).
  top: 0, pin: null,
  current: 0, // the current row's place in the order shown: the arrow keys move it, Copy row copies it
  end: null, // the top at which the last row's bottom meets the view's, once measured
  average: LEAST_ROW, // a row's height, as measured in the layout, for the scroll bar
  newLayout: true, // the next rows drawn give the average
  width: -1, // the rows' width when they were measured
  space: 0, // the rows' height in the scroll bar's pixels
  ownScroll: -1, // the scroll position the page set itself
  syncScroll: false, // the page moved the view: the scroll bar follows
  drawn: null, // the rows drawn: first and last (not included), order, and where each stands
};

// A module worker from a data: address: opened from disk, the page's origin
// is opaque, and Chromium starts no module worker from its blob: addresses.
const workerUrl = `data:text/javascript;charset=utf-8,${encodeURIComponent($('worker-source').textContent)}`;
let worker = null;
const answers = new Map(); // question number: what to do with the answer
// A list's question number: what to do with the header and with the read's
// progress, which come before the answer.
const updates = new Map();

function startWorker() {
  const started = new Worker(workerUrl, { type: 'module' });
  started.onmessage = ({ data }) => {
    if (data.type === 'header' || data.type === 'progress') {
      updates.get(data.id)?.(data);
      return;
    }
    const then = answers.get(data.id);
    answers.delete(data.id);
    updates.delete(data.id);
    then?.(data);
  };
  started.onerror = (event) => {
    event.preventDefault();
    if (started === worker) workerStopped();
  };
  worker = started;
}

// Ends whatever the worker is doing (a read, a sort, a report) and the
// records it holds, and starts another in its place.
function restartWorker() {
  worker.terminate();
  answers.clear();
  updates.clear();
  startWorker();
  // The folder's names go with the worker: the new one reads them again.
  if (state.folder?.summaries) {
    const { folder } = state;
    folder.ready = false;
    ask({ type: 'archives', files: folder.files.map(({ file }) => file) }, () => {
      if (state.folder === folder) {
        folder.ready = true;
        if (ui.find.value) findBanks();
      }
    });
  }
}

function ask(question, then, onUpdate) {
  state.question += 1;
  answers.set(state.question, then);
  if (onUpdate) updates.set(state.question, onUpdate);
  worker.postMessage({ ...question, id: state.question });
  return state.question;
}

// Every number the page shows has a comma between thousands.
const grouped = new Intl.NumberFormat('en-US', { useGrouping: true, maximumFractionDigits: 0 }).format;
const banksText = (count) => `${grouped(count)} ${count === 1 ? 'bank' : 'banks'}`;

const UNITS = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];

// The unit a number of bytes reads best in: its place in UNITS.
function unitFor(bytes) {
  let unit = 0;
  while (bytes >= 1024 ** (unit + 1) && unit < UNITS.length - 1) unit += 1;
  return unit;
}

// Bytes in a unit, to a tenth, or exact in bytes.
const inUnit = (bytes, unit) => (unit === 0 ? grouped(bytes) : (bytes / 1024 ** unit).toFixed(1));

function sizeText(bytes) {
  const unit = unitFor(bytes);
  const exact = `${grouped(bytes)} bytes`;
  return unit === 0 ? exact : `${inUnit(bytes, unit)} ${UNITS[unit]} (${exact})`;
}

// Rows enough to fill the rows' box at the most it takes of the screen,
// and a few more: the first rows of an order come with it, whole.
function firstRows() {
  const probe = document.createElement('div');
  probe.className = 'probe';
  document.body.append(probe);
  const most = probe.getBoundingClientRect().height;
  probe.remove();
  return Math.ceil(most / LEAST_ROW) + 1 + AROUND;
}

// An order asked for, or shown, no longer applies: none is shown.
function leaveOrder() {
  closeDetail();
  state.orderSeq += 1;
  state.orderId = state.orderSeq;
  endSorting();
}

// Lists one archive. A choice from a folder's list keeps the list, with that
// archive marked, and filters its banks as the search across them did.
function startRun(file, name, { fromFolder = false, filter = '' } = {}) {
  if (!fromFolder) leaveFolder();
  // A read, sort or report under way for an earlier choice ends here.
  if (answers.size > 0) restartWorker();
  state.runId += 1;
  leaveOrder(); // an order asked for the last archive no longer applies
  const runId = state.runId;
  const { orderId } = state;
  ask({ type: 'name', name }, ({ name: shown }) => {
    if (runId === state.runId) ui.fileName.textContent = shown;
  });
  ask({ type: 'list', run: runId, orderId, file, first: 0, last: firstRows() },
    (answer) => finishRun(runId, answer, filter), (update) => {
      if (runId !== state.runId) return;
      if (update.type === 'header') showHeader(update.header);
      else showProgress(update.read, update.total);
    });
  state.fileName = name;
  state.reading = true;
  state.listed = false;
  state.count = 0;
  state.shown = 0;
  state.text = null;
  endCopy();
  showCopy(null);
  state.report = null;
  state.drawn = null;
  if (state.downloadUrl) URL.revokeObjectURL(state.downloadUrl);
  state.downloadUrl = null;
  ui.copied.textContent = '';
  ui.listing.removeAttribute('data-status');
  ui.listing.textContent = '';
  hideError();
  ui.banks.hidden = true;
  ui.text.hidden = true;
  ui.summary.hidden = false;
  ui.fileName.textContent = '';
  ui.fileSize.textContent = sizeText(file.size);
  clearHeader();
  startBusy('Reading the archive…');
}

// The bar, with Cancel, for a read that has begun: how far it has got is
// not known yet.
function startBusy(words) {
  ui.progress.removeAttribute('value');
  ui.progress.removeAttribute('aria-valuetext');
  ui.progressText.textContent = words;
  ui.busy.hidden = false;
  ui.announce.textContent = words;
  document.body.setAttribute('aria-busy', 'true');
}

function clearHeader() {
  for (const field of [ui.signature, ui.version, ui.bankAddress, ui.unknown, ui.bankCount]) {
    field.textContent = '–';
  }
  delete ui.bankCount.dataset.count;
}

function endBusy() {
  state.reading = false;
  ui.busy.hidden = true;
  document.body.removeAttribute('aria-busy');
}

// How far the read of the bank table has got, in its bytes: the bar and its
// words, which no live region repeats, so that a screen reader says them
// when asked and not at every step.
function showProgress(read, total) {
  if (!state.reading) return;
  const unit = unitFor(total);
  const amounts = `${inUnit(read, unit)} ${UNITS[unit]} of ${inUnit(total, unit)} ${UNITS[unit]}`;
  ui.progress.max = total;
  ui.progress.value = read;
  ui.progress.setAttribute('aria-valuetext', amounts);
  ui.progressText.textContent = `Reading the bank table: ${amounts}`;
}

// Cancel: the read ends with its worker, and no archive is shown.
function cancelRun() {
  if (!state.reading) return;
  const hadFocus = document.activeElement === ui.cancel;
  restartWorker();
  state.runId += 1;
  leaveOrder();
  endBusy();
  ui.summary.hidden = true;
  ui.notice.textContent = 'Reading was cancelled: no archive is listed.';
  ui.notice.hidden = false;
  ui.announce.textContent = '';
  if (hadFocus) ui.file.focus();
}

// An error: what happened in bold, then what to do, then the browser's reason.
function showError(kind, title, text, detail = '') {
  ui.error.dataset.kind = kind;
  ui.errorTitle.textContent = title ? `${title} ` : '';
  ui.errorText.textContent = text;
  ui.errorDetail.textContent = detail ? ` ${detail}` : '';
  ui.error.hidden = false;
  ui.announce.textContent = '';
}

function hideError() {
  ui.error.hidden = true;
  ui.error.removeAttribute('data-kind');
}

// The worker itself stopped: the page starts another for the next choice.
function workerStopped() {
  restartWorker();
  endCopy();
  state.runId += 1;
  leaveOrder();
  endBusy();
  state.listed = false;
  ui.fileSize.textContent = '–';
  clearHeader();
  ui.banks.hidden = true;
  ui.text.hidden = true;
  showError('page', '', 'The page could not read the archive.', 'Its worker stopped; choose the archive again.');
  ui.listing.dataset.status = '1';
}

function showText(text, whole) {
  if (!whole) {
    // Cut at the end of a line, so that no character is split.
    const shown = text.slice(0, text.lastIndexOf('\n', PART_SHOWN - 1) + 1);
    ui.listing.textContent = shown;
    ui.note.dataset.shown = String(shown.length);
    showPartNote();
    ui.note.hidden = false;
  } else {
    ui.listing.textContent = text;
    ui.note.hidden = true;
  }
  ui.text.hidden = false;
}

// The header's values, which come as soon as the header is read.
function showHeader(header) {
  ui.signature.textContent = header.signature;
  ui.version.textContent = grouped(header.version);
  ui.bankAddress.textContent = grouped(header.bankAddress);
  ui.unknown.textContent = grouped(header.unknown);
}

// The note over a listing shown in part: what takes the whole of it.
function showPartNote() {
  const whole = state.copy === 'ask' ? 'Copy and Download listing take' : 'Download listing saves';
  ui.note.textContent = `Shown here is the listing's beginning, its first ` +
    `${grouped(Number(ui.note.dataset.shown))} characters. ${whole} the whole of it.`;
}

// Copy takes the whole listing as the screen shows it, or nothing: it is
// disabled while the worker measures a listing the page does not hold, and
// past what the clipboard takes, with a note.
function showCopy(how) {
  state.copy = how;
  const copyable = how === 'held' || how === 'ask';
  ui.copy.disabled = !copyable;
  ui.copyNote.hidden = how !== 'too-long';
  if (how === 'too-long') ui.copy.setAttribute('aria-describedby', 'copy-note');
  else ui.copy.removeAttribute('aria-describedby');
  if (!ui.note.hidden) showPartNote();
}

// Ends the copy under way, if any: the button is itself again, and the
// listing it waited for, if it still waits, never comes.
function endCopy() {
  state.copying?.end();
  state.copying = null;
  ui.copy.textContent = 'Copy';
  ui.copy.removeAttribute('aria-busy');
}

function finishRun(runId, answer, filter = '') {
  if (runId !== state.runId) return;
  const {
    status, header, count, text, textComplete, message, code, cells, widths, tooLarge, unreadable, failed,
  } = answer;
  if (header) showHeader(header);
  if (failed) {
    ui.fileSize.textContent = '–';
    showError('page', '', 'The page could not read this archive.', `(Its reason: ${answer.reason}.)`);
  } else if (unreadable) {
    // The size the browser gave when the file was chosen may no longer hold.
    ui.fileSize.textContent = '–';
    showError('unreadable', '', 'The browser could not read this file.',
      `It may have been moved, changed or removed since it was chosen: choose it again. ${unreadable}`);
  } else if (tooLarge) {
    showError('too-large', '', 'This archive\'s bank table is more than this browser can hold in its memory.',
      'The console program, vantrel, can list it.');
  } else {
    const whole = textComplete && text.length <= TEXT_LIMIT;
    state.text = whole ? text : null;
    showCopy(whole ? 'held' : 'measuring');
    showText(text, whole);
    if (!whole) {
      ask({ type: 'copyable', run: runId, limit: CLIPBOARD_LIMIT }, ({ copyable }) => {
        if (runId === state.runId) showCopy(copyable ? 'ask' : 'too-long');
      });
    }
    if (status === 0) {
      state.listed = true;
      state.count = count;
      ui.bankCount.textContent = grouped(count);
      ui.bankCount.dataset.count = String(count);
      clearTimeout(filterTimer);
      ui.filter.value = '';
      filterTools.hidden = count === 0;
      state.key = 'order';
      state.descending = false;
      state.filter = '';
      state.asked = { key: 'order', descending: false };
      showSortState();
      ui.banks.hidden = false;
      ui.banks.removeAttribute('aria-busy');
      setWidths(widths);
      showOrder(count, cells);
      ui.announce.textContent = banksText(count);
      bringBanksIntoView();
      if (filter && count > 0) {
        ui.filter.value = filter;
        requestOrder();
      }
    } else {
      showError('archive', 'This archive cannot be listed:', message, CHECKED[code]?.(header) ?? '');
    }
  }
  endBusy();
  ui.listing.dataset.status = String(failed || unreadable || tooLarge ? 1 : status);
}

// The table: only the rows in view, and a few around them, are in the page.
// Each row is as tall as its own cells; the drawn ones are measured, and the
// rest are taken to be as tall as the first ones were. The scroll bar moves
// through the rows in proportion, past MAX_SPACE pixels with the view
// beginning at a whole row.
function scrollRoom() {
  return Math.max(state.space - ui.rows.clientHeight, 0);
}

function endTop() {
  return state.end ?? Math.max(state.shown - ui.rows.clientHeight / state.average, 0);
}

function scrollFor(top) {
  const end = endTop();
  return end > 0 ? Math.round(Math.min(top / end, 1) * scrollRoom()) : 0;
}

function topFor(scroll) {
  const room = scrollRoom();
  if (room === 0) return 0;
  const top = Math.min(scroll / room, 1) * endTop();
  return state.space >= MAX_SPACE ? Math.min(Math.round(top), endTop()) : top;
}

// Where the view begins, in pixels down the drawn rows, for a top.
function yOf(drawn, top) {
  const row = Math.floor(top);
  if (row >= drawn.last) return drawn.total;
  const at = Math.max(row - drawn.first, 0);
  return drawn.tops[at] + (top - row) * drawn.heights[at];
}

// The top for a view beginning y pixels down the drawn rows.
function topAt(drawn, y) {
  let at = 0;
  while (at < drawn.heights.length - 1 && drawn.tops[at] + drawn.heights[at] <= y) at += 1;
  const fraction = Math.min(Math.max((y - drawn.tops[at]) / drawn.heights[at], 0), 1);
  return Math.round((drawn.first + at + fraction) * 1e6) / 1e6;
}

// How many banks are shown, of how many.
function showCount() {
  if (!state.listed) return;
  ui.shown.textContent = state.shown === state.count ? banksText(state.shown)
    : `${grouped(state.shown)} of ${banksText(state.count)}`;
}

// A new order's count and first rows, shown together.
function showOrder(shown, cells) {
  state.shown = shown;
  showCount();
  ui.table.setAttribute('aria-rowcount', String(shown + 1));
  ui.table.hidden = shown === 0;
  ui.noRows.hidden = shown !== 0;
  if (shown === 0) {
    ui.noRows.textContent = state.count === 0 ? 'This archive has no banks: its bank table is empty.'
      : `No bank's name holds “${state.filter}”.`;
  }
  state.top = 0;
  state.pin = null;
  state.current = 0;
  state.end = null;
  state.drawn = null;
  state.newLayout = true;
  ui.view.replaceChildren();
  state.space = Math.min(shown * state.average, MAX_SPACE);
  ui.space.style.height = `${state.space}px`;
  ui.rows.scrollTop = 0;
  state.ownScroll = ui.rows.scrollTop;
  if (shown > 0) showRows(0, state.orderId, cells);
}

function onScroll() {
  if (!state.listed || state.shown === 0) return;
  if (ui.rows.scrollTop === state.ownScroll) return;
  state.ownScroll = -1;
  const room = scrollRoom();
  if (room > 0 && ui.rows.scrollTop >= room - 0.5) {
    state.pin = { row: state.shown - 1, snap: false };
  } else {
    state.top = topFor(ui.rows.scrollTop);
    state.pin = null;
  }
  drawRows();
}

// Steps the view as `to` says from where it stands: to a top, or to a row
// pinned at its bottom.
function step(to) {
  const { drawn } = state;
  if (!drawn || drawn.orderId !== state.orderId) return;
  const bottom = yOf(drawn, state.top) + ui.rows.clientHeight + 0.5;
  let after = drawn.last; // the first row not wholly in view
  for (let at = 0; at < drawn.heights.length; at += 1) {
    if (drawn.tops[at] + drawn.heights[at] > bottom) {
      after = drawn.first + at;
      break;
    }
  }
  const target = to({ top: state.top, after, current: state.current });
  if (target.current !== undefined) state.current = Math.min(Math.max(target.current, 0), state.shown - 1);
  if (target.stay) {
    markCurrent();
    return;
  }
  if (target.pin !== undefined) {
    state.pin = { row: target.pin, snap: target.snap };
  } else {
    state.top = Math.min(Math.max(target.top, 0), state.shown);
    state.pin = null;
  }
  state.syncScroll = true;
  drawRows();
  markCurrent();
}

// The arrow keys move the current row, and the view with it when it would
// leave the view; a screen at a time: Page Down brings the row after the
// last one wholly in view to the top, Page Up the rows before the first that
// fit whole, the current row the first (or last) of them.
const KEY_STEPS = {
  ArrowDown: ({ top, after, current }) => {
    const next = Math.min(current + 1, state.shown - 1);
    if (next < Math.ceil(top)) return { current: next, top: next };
    return next < after ? { current: next, stay: true } : { current: next, pin: next, snap: false };
  },
  ArrowUp: ({ top, after, current }) => {
    const next = Math.max(current - 1, 0);
    if (next >= after) return { current: next, pin: next, snap: false };
    return next >= Math.ceil(top) ? { current: next, stay: true } : { current: next, top: next };
  },
  PageDown: ({ after }) => ({ top: after, current: after }),
  PageUp: ({ top }) => ({ pin: Math.ceil(top) - 1, snap: true, current: Math.ceil(top) - 1 }),
  Home: () => ({ top: 0, current: 0 }),
  End: () => ({ pin: Infinity, snap: false, current: Infinity }),
};

// The current row is marked among the rows drawn.
function markCurrent() {
  const { drawn } = state;
  if (!drawn) return;
  [...ui.view.children].forEach((row, at) => {
    if (drawn.first + at === state.current) row.setAttribute('aria-current', 'true');
    else row.removeAttribute('aria-current');
  });
  ui.copyRow.disabled = !state.listed || state.shown === 0;
}

// The current row's cells as the table shows them, a tab between each, for
// Copy row: names in their screen form, so that nothing pasted can act as a
// control character.
function currentRowText(cells) {
  return `${cells.join('\t')}\n`;
}

function cell(text, className, label) {
  const element = document.createElement('div');
  element.setAttribute('role', 'cell');
  element.className = className;
  element.dataset.label = label;
  element.textContent = text;
  return element;
}

const LABELS = ['Bank', 'Name', 'ID', 'Entries', 'Index offset', 'Index size', 'Block size'];

// A name's cell: each escape (\xhh, \\) of its screen form in one piece,
// which a line never breaks inside.
const ESCAPES = /\\x[0-9a-f]{2}|\\\\/g;
function nameCell(text) {
  const element = cell('', 'name', LABELS[1]);
  let from = 0;
  for (const found of text.matchAll(ESCAPES)) {
    if (found.index > from) element.append(text.slice(from, found.index));
    const escape = document.createElement('span');
    escape.className = 'esc';
    escape.textContent = found[0];
    element.append(escape);
    from = found.index + found[0].length;
  }
  if (from < text.length) element.append(text.slice(from));
  return element;
}

// Each column as wide as its widest value (widths: characters of the
// bank's number, then of each field), and no narrower than its heading.
function setWidths(widths) {
  const names = ['order', 'id', 'entries', 'offset', 'isize', 'block'];
  widths.forEach((width, at) => ui.table.style.setProperty(`--w-${names[at]}`, String(width)));
}

// The banks' first rows are brought into view once listed, as on a phone,
// where the header's cards fill the first screen.
function bringBanksIntoView() {
  const rows = ui.rows.getBoundingClientRect();
  if (rows.top + 2 * LEAST_ROW > window.innerHeight) ui.banks.scrollIntoView({ block: 'start' });
}

// What the page checked, said after the console's message for each failure.
const CHECKED = {
  open: () => 'The page checked that the browser could open the file for reading.',
  io: () => 'The page checked that the file holds the 16 bytes of an archive\'s header.',
  not_bigb: () => 'The page checked that the file starts with the letters BIGB, as every archive does.',
  bad_table_address: (header) => `The page checked that the bank address in the header${header
    ? ` (${grouped(header.bankAddress)})` : ''} points inside the file.`,
  table_truncated: () => 'The page checked that the whole bank table is in the file: the file ends inside it.',
};

// The rows the view needs: from its top, or up to the pinned row, as many
// as would fill it were each as low as a row can be.
function neededRows() {
  const fill = Math.ceil(ui.rows.clientHeight / LEAST_ROW) + 1;
  const [from, to] = state.pin
    ? [Math.min(state.pin.row, state.shown - 1) + 1 - fill, Math.min(state.pin.row, state.shown - 1) + 1]
    : [Math.floor(state.top), Math.floor(state.top) + fill];
  return [Math.max(from, 0), Math.min(Math.max(to, 0), state.shown)];
}

// Places the rows drawn when they hold those the view needs; else asks the
// worker for them, and a few around.
function drawRows() {
  if (!state.listed || state.shown === 0) return;
  const [from, to] = neededRows();
  const { drawn } = state;
  if (drawn && drawn.orderId === state.orderId && drawn.first <= from && drawn.last >= to) {
    placeRows();
    return;
  }
  const first = Math.max(from - AROUND, 0);
  const last = Math.min(to + AROUND, state.shown);
  const { orderId } = state;
  const question = ask({ type: 'rows', first, last }, ({ cells, orderId: answered }) => {
    if (question === state.rowsQuestion && orderId === state.orderId && answered === orderId) {
      showRows(first, orderId, cells);
    }
  });
  state.rowsQuestion = question;
}

function showRows(first, orderId, cells) {
  const fragment = document.createDocumentFragment();
  cells.forEach(([number, name, ...fields], at) => {
    const row = document.createElement('div');
    row.className = 'row';
    row.setAttribute('role', 'row');
    // The headings' row is the table's first.
    row.setAttribute('aria-rowindex', String(first + at + 2));
    row.append(cell(number, 'num', LABELS[0]), nameCell(name),
      ...fields.map((field, place) => cell(field, 'num', LABELS[place + 2])));
    fragment.append(row);
  });
  ui.view.replaceChildren(fragment);
  state.drawn = { first, last: first + cells.length, orderId };
  measureRows();
  placeRows();
  markCurrent();
}

// Where each drawn row stands and how tall it is; the first rows of an
// order or a layout give the height the others are taken to have.
function measureRows() {
  const { drawn } = state;
  drawn.tops = [];
  drawn.heights = [];
  for (const row of ui.view.children) {
    drawn.tops.push(row.offsetTop);
    drawn.heights.push(Math.max(row.offsetHeight, 1));
  }
  drawn.total = drawn.tops.length ? drawn.tops.at(-1) + drawn.heights.at(-1) : 0;
  state.width = ui.rows.clientWidth;
  if (state.newLayout && drawn.tops.length) {
    state.average = drawn.total / drawn.tops.length;
    state.newLayout = false;
  }
  const whole = drawn.first === 0 && drawn.last === state.shown;
  state.space = whole ? drawn.total : Math.min(state.shown * state.average, MAX_SPACE);
  ui.space.style.height = `${state.space}px`;
}

// Puts the drawn rows where they stand against the view: resolves a pin to
// a top, and keeps the view from passing the last row.
function placeRows() {
  const { drawn } = state;
  if (!drawn || drawn.orderId !== state.orderId || drawn.tops.length === 0) return;
  const view = ui.rows.clientHeight;
  let { top } = state;
  if (state.pin) {
    const row = Math.min(state.pin.row, state.shown - 1);
    if (row < 0) {
      top = 0;
    } else {
      const at = row - drawn.first;
      top = topAt(drawn, drawn.tops[at] + drawn.heights[at] - view);
      if (state.pin.snap && top > Math.floor(top)) top = Math.ceil(top);
    }
  }
  if (drawn.last === state.shown) {
    // Where the view begins when the last row ends at its bottom.
    const from = drawn.total - view;
    if (from < 0 && drawn.first > 0) {
      // Too few rows are drawn above the end to tell where that is.
      state.pin = { row: state.shown - 1, snap: false };
      drawRows();
      return;
    }
    state.end = from < 0 ? 0 : topAt(drawn, from);
    top = Math.min(top, state.end);
  }
  state.top = Math.max(top, 0);
  state.pin = null;
  if (state.syncScroll) {
    state.syncScroll = false;
    ui.rows.scrollTop = scrollFor(state.top);
    state.ownScroll = ui.rows.scrollTop;
  }
  ui.view.style.transform = `translateY(${ui.rows.scrollTop - yOf(drawn, state.top)}px)`;
}

// A new width or layout: the drawn rows are measured again, and the view
// keeps its top row.
function relayout() {
  if (!state.listed || !state.drawn || state.shown === 0) return;
  if (ui.rows.clientWidth !== state.width) {
    state.newLayout = true;
    state.end = null;
    measureRows();
  }
  state.syncScroll = true;
  drawRows();
}

CARDS.addEventListener('change', () => {
  state.width = -1;
  relayout();
});

function showSortState() {
  for (const button of document.querySelectorAll('.head [data-key]')) {
    const sorted = button.dataset.key === state.key;
    button.parentElement.setAttribute('aria-sort',
      sorted ? (state.descending ? 'descending' : 'ascending') : 'none');
  }
}

// Asks for the order and filter set; the count, the rows, the headings' sort
// state and the busy state change together when it comes. An order asked
// for replaces the one under way, which the worker gives up.
function requestOrder() {
  state.orderSeq += 1;
  const orderId = state.orderSeq;
  const { key, descending } = state.asked;
  const filter = ui.filter.value;
  ui.banks.setAttribute('aria-busy', 'true');
  hideSorting();
  const pending = { orderId, key, descending, filter, asked: performance.now() };
  state.pending = pending;
  pending.question = ask({
    type: 'order', orderId, key, descending, filter, first: 0, last: firstRows(),
  }, ({ count, cells, failed, gaveUp }) => {
    if (state.pending !== pending || gaveUp) return;
    endSorting();
    if (failed) {
      ui.shown.textContent = 'This browser could not hold that order of the banks.';
      return;
    }
    state.orderId = orderId;
    state.key = key;
    state.descending = descending;
    state.filter = filter;
    showSortState();
    showOrder(count, cells);
  }, ({ done, total }) => {
    if (state.pending === pending) showSorting(pending, done / total);
  });
}

// How far a sort has got, once it takes longer than a moment, with Cancel.
const MOMENT = 300; // milliseconds
function showSorting(pending, part) {
  if (performance.now() - pending.asked < MOMENT) return;
  const percent = Math.floor(part * 100);
  ui.sortProgress.max = 100;
  ui.sortProgress.value = percent;
  ui.sortProgress.setAttribute('aria-valuetext', `${percent}%`);
  const how = pending.filter ? 'Filtering and sorting the banks' : 'Sorting the banks';
  ui.sortText.textContent = `${how}: ${percent}%`;
  ui.sorting.hidden = false;
}

function hideSorting() {
  ui.sorting.hidden = true;
  ui.sortProgress.removeAttribute('value');
}

// No order is under way any more.
function endSorting() {
  state.pending = null;
  hideSorting();
  ui.banks.removeAttribute('aria-busy');
}

// Cancel of a sort: the worker gives it up, and the order shown stays, with
// its headings and filter.
function cancelSort() {
  if (!state.pending) return;
  const hadFocus = document.activeElement === ui.sortCancel;
  ask({ type: 'stop-order' }, () => {});
  endSorting();
  clearTimeout(filterTimer);
  state.asked = { key: state.key, descending: state.descending };
  ui.filter.value = state.filter;
  ui.announce.textContent = 'The sort was cancelled: the banks stay in the order shown.';
  if (hadFocus) ui.rows.focus();
}

// The run's whole report, as a Blob (null when it could not be made).
function wholeReport() {
  if (!state.report) {
    const run = state.runId;
    state.report = new Promise((resolve) => ask({ type: 'report', run }, ({ report }) => resolve(report)));
  }
  return state.report;
}

// One file is listed; several, or a folder, are listed as archives.
function choose(chosen) {
  ui.notice.hidden = true;
  if (chosen.length === 1 && !chosen[0].inFolder) startRun(chosen[0].file, chosen[0].name);
  else if (chosen.length > 0) startFolder(chosen);
}

for (const input of [ui.file, ui.folder]) {
  input.addEventListener('change', () => {
    const chosen = [...input.files].map((file) => ({
      file, name: file.webkitRelativePath || file.name, inFolder: input === ui.folder,
    }));
    // Emptied, so that choosing the same file again (changed, say) reads it anew.
    input.value = '';
    choose(chosen);
  });
}

ui.sample.addEventListener('click', () => {
  leaveFolder();
  const bytes = Uint8Array.from(atob(SAMPLE_BASE64), (char) => char.charCodeAt(0));
  ui.notice.hidden = true;
  startRun(new File([bytes], 'sample.big'), 'sample.big');
});

ui.cancel.addEventListener('click', cancelRun);
ui.sortCancel.addEventListener('click', cancelSort);
document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape' || ui.detail.open) return;
  if (state.reading) cancelRun();
  else if (state.pending) cancelSort();
});

for (const button of document.querySelectorAll('.head [data-key]')) {
  button.addEventListener('click', () => {
    const { key } = button.dataset;
    state.asked = { key, descending: state.asked.key === key ? !state.asked.descending : false };
    requestOrder();
  });
}

let filterTimer = 0;
ui.filter.addEventListener('input', () => {
  clearTimeout(filterTimer);
  filterTimer = setTimeout(requestOrder, 150);
});

ui.rows.addEventListener('scroll', () => requestAnimationFrame(onScroll), { passive: true });
ui.rows.addEventListener('keydown', (event) => {
  // Space pages as Page Down does, and with Shift as Page Up.
  const key = event.key === ' ' ? (event.shiftKey ? 'PageUp' : 'PageDown') : event.key;
  const to = KEY_STEPS[key];
  if (state.listed && (event.ctrlKey || event.metaKey) && event.key === 'c' && !getSelection().toString()) {
    event.preventDefault();
    copyRow();
    return;
  }
  if (state.listed && event.key === 'Enter' && !event.altKey && !event.ctrlKey && !event.metaKey) {
    event.preventDefault();
    openDetail(state.current);
    return;
  }
  if (!state.listed || !to || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.shiftKey && key === event.key) return;
  event.preventDefault();
  step(to);
});
new ResizeObserver(() => relayout()).observe(ui.rows);

// Copy row: the current row, from the worker, as the table shows it.
function copyRow() {
  if (!state.listed || state.shown === 0) return;
  const place = state.current;
  const orderId = state.orderId;
  const text = new Promise((resolve, reject) => ask({ type: 'rows', first: place, last: place + 1 },
    ({ cells, orderId: answered }) => {
      if (answered !== orderId || !cells?.length) reject(new Error('gone'));
      else resolve(new Blob([currentRowText(cells[0])], { type: 'text/plain' }));
    }));
  toClipboard(text).then(() => {
    ui.shown.textContent = `Bank ${grouped(place + 1)} of the order shown copied.`;
    setTimeout(() => showCount(), 2000);
  }, () => {
    ui.shown.textContent = 'The browser did not allow copying.';
  });
}
ui.copyRow.addEventListener('click', copyRow);

// The detail view: the current row's entry as it stands in the file, its
// bytes in hex and as text with their offsets, and each part of it beside
// its bytes. An entry is the name's bytes, a zero byte, a skipped byte, then
// five 32-bit little-endian signed fields; only the first 50 bytes of a name
// are kept, the rest dropped.
const NAME_KEPT = 50;
const AFTER_NAME = 22; // the zero byte, the skipped byte and the fields
const FIELDS = ['ID', 'Entries', 'Index offset', 'Index size', 'Block size'];

const hex2 = (byte) => byte.toString(16).padStart(2, '0');
const offsetText = (offset) => `${grouped(offset)} (0x${offset.toString(16)})`;

// Each part of an entry of size bytes whose name takes nameSize: where it
// starts and ends, from the entry's start, its class and its name.
function entryParts(nameSize, size) {
  const kept = Math.min(nameSize, NAME_KEPT);
  const parts = [{ from: 0, to: kept, kind: 'name', what: 'Name' }];
  if (nameSize > kept) parts.push({ from: kept, to: nameSize, kind: 'tail', what: 'Name, dropped' });
  parts.push({ from: nameSize, to: nameSize + 1, kind: 'zero', what: 'End of the name' },
    { from: nameSize + 1, to: nameSize + 2, kind: 'skip', what: 'Skipped' });
  FIELDS.forEach((what, at) => parts.push({
    from: nameSize + 2 + 4 * at, to: nameSize + 6 + 4 * at, kind: at % 2 ? 'field alt' : 'field', what,
  }));
  return parts.filter((part) => part.to <= size);
}

// The entry's byte at, from its start, when the parts read hold it.
function byteAt(parts, at) {
  for (const part of parts) {
    if (at >= part.at && at < part.at + part.bytes.length) return part.bytes[at - part.at];
  }
  return undefined;
}

function closeDetail() {
  if (ui.detail.open) ui.detail.close();
}

// Opens the detail view of the bank at place in the order shown.
function openDetail(place) {
  if (!state.listed || place < 0 || place >= state.shown) return;
  const { orderId, runId } = state;
  ask({ type: 'entry', place, orderId }, ({ entry, cells, unreadable }) => {
    if (runId !== state.runId || orderId !== state.orderId) return;
    if (!entry) {
      ui.shown.textContent = unreadable ? `The browser could not read the bank's entry (${unreadable}).`
        : 'This bank is no longer shown.';
      return;
    }
    showDetail(entry, cells);
    if (!ui.detail.open) ui.detail.showModal();
    ui.detailClose.focus();
  });
}

function showDetail({ offset, size, parts: read }, [number, name]) {
  const nameSize = size - AFTER_NAME;
  const parts = entryParts(nameSize, size);
  const got = read.reduce((sum, part) => sum + part.bytes.length, 0);
  const whole = read.length === 1 && got === size;
  ui.detailTitle.textContent = `Bank ${number}: ${name}`;
  ui.detailAbout.textContent = `Its entry starts at offset ${offsetText(offset)} of the file and takes ${
    grouped(size)} bytes: a name of ${grouped(nameSize)} ${nameSize === 1 ? 'byte' : 'bytes'}${
    nameSize > NAME_KEPT ? `, of which the first ${NAME_KEPT} are kept and ${grouped(nameSize - NAME_KEPT)} dropped` : ''
  }, a zero byte, a skipped byte, then five 32-bit little-endian fields.${
    whole ? '' : read.length > 1 ? ' The middle of the dropped part is not shown.' : ''}${
    read.length === 1 && got < size ? ` The file ends ${grouped(got)} bytes into it.` : ''}`;

  // Each part beside its bytes, and what they say.
  const rows = parts.map((part) => {
    const bytes = [];
    for (let at = part.from; at < part.to && bytes.length < 4; at += 1) bytes.push(byteAt(read, at));
    const have = bytes.every((byte) => byte !== undefined);
    let bytesText = have ? bytes.map(hex2).join(' ') : '–';
    let value = '';
    if (part.kind === 'name') {
      bytesText = `${grouped(part.to - part.from)} bytes`;
      value = name;
    } else if (part.kind === 'tail') {
      bytesText = `${grouped(part.to - part.from)} bytes`;
      value = `not kept: past the first ${NAME_KEPT}`;
    } else if (part.kind === 'zero') {
      value = have && bytes[0] !== 0 ? 'not zero: the file has changed' : '';
    } else if (part.kind === 'skip') {
      value = have ? `not read (${grouped(bytes[0])})` : '';
    } else if (have) {
      value = grouped(new DataView(Uint8Array.from(bytes).buffer).getInt32(0, true));
    }
    const row = document.createElement('tr');
    row.dataset.part = part.kind;
    const offsetCell = document.createElement('td');
    offsetCell.className = 'num';
    offsetCell.textContent = offsetText(offset + part.from);
    const cells = [bytesText, part.what, value].map((text) => {
      const element = document.createElement('td');
      element.textContent = text;
      return element;
    });
    cells[0].className = 'hex';
    if (part.kind.startsWith('field')) cells[2].className = 'value';
    row.append(offsetCell, ...cells);
    return row;
  });
  ui.detailFields.replaceChildren(...rows);

  // The bytes, a line at a time: the line's offset in the file, the bytes in
  // hex, then as text, each byte marked with the part it belongs to.
  const perLine = window.innerWidth < 400 ? 4 : window.innerWidth < 640 ? 8 : 16;
  const kindAt = (at) => parts.find((part) => at >= part.from && at < part.to)?.kind ?? '';
  const lines = document.createDocumentFragment();
  read.forEach((part, which) => {
    if (which > 0) {
      const gap = document.createElement('div');
      gap.className = 'gap';
      gap.textContent = `… ${grouped(part.at - read[which - 1].at - read[which - 1].bytes.length)} bytes of the dropped name not shown …`;
      lines.append(gap);
    }
    for (let from = 0; from < part.bytes.length; from += perLine) {
      const line = document.createElement('div');
      line.className = 'line';
      const at = part.at + from;
      line.dataset.offset = String(offset + at);
      const where = document.createElement('span');
      where.className = 'off';
      where.textContent = (offset + at).toString(16).padStart(8, '0');
      const hex = document.createElement('span');
      hex.className = 'hex';
      const text = document.createElement('span');
      text.className = 'chars';
      for (let byte = from; byte < Math.min(from + perLine, part.bytes.length); byte += 1) {
        const value = part.bytes[byte];
        const kind = kindAt(part.at + byte);
        const cellHex = document.createElement('span');
        cellHex.className = `part-${kind}`;
        cellHex.textContent = hex2(value);
        const cellText = document.createElement('span');
        cellText.className = cellHex.className;
        cellText.textContent = value >= 0x20 && value < 0x7f ? String.fromCharCode(value) : '.';
        hex.append(cellHex, byte + 1 < Math.min(from + perLine, part.bytes.length) ? ' ' : '');
        text.append(cellText);
      }
      line.append(where, '  ', hex, '  ', text);
      lines.append(line);
    }
  });
  ui.detailBytes.replaceChildren(lines);
  ui.detailBytes.style.setProperty('--per-line', String(perLine));
}

ui.detailClose.addEventListener('click', closeDetail);
ui.detail.addEventListener('close', () => {
  if (state.listed) ui.rows.focus({ preventScroll: true });
});
// A click on a row makes it the current row and opens its detail view; a
// click that ends a selection of text does not.
ui.view.addEventListener('click', (event) => {
  const row = event.target.closest('.row');
  if (!row || !getSelection().isCollapsed || !state.drawn) return;
  const place = [...ui.view.children].indexOf(row);
  if (place < 0) return;
  state.current = state.drawn.first + place;
  markCurrent();
  openDetail(state.current);
});

ui.download.addEventListener('click', async () => {
  const runId = state.runId;
  const report = await wholeReport();
  if (runId !== state.runId) return;
  if (!report) {
    ui.copied.textContent = 'The browser could not make the listing for saving.';
    return;
  }
  state.downloadUrl ??= URL.createObjectURL(report);
  const link = document.createElement('a');
  link.href = state.downloadUrl;
  link.download = `${state.fileName}.txt`;
  link.click();
});

// Download JSON and Download CSV: what vantrel-list --json and --csv print
// for the file, named as the page knows it.
function downloadForm(form, what) {
  const runId = state.runId;
  const name = state.fileName;
  ask({ type: 'form', form, run: runId, name }, ({ text }) => {
    if (runId !== state.runId) return;
    if (!text) {
      ui.copied.textContent = `The browser could not make the ${what} for saving.`;
      return;
    }
    const url = URL.createObjectURL(text);
    const link = document.createElement('a');
    link.href = url;
    link.download = `${name}.${form}`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  });
}
ui.downloadJson.addEventListener('click', () => downloadForm('json', 'JSON'));
ui.downloadCsv.addEventListener('click', () => downloadForm('csv', 'CSV'));

// The whole listing for Copy, as a Blob, or null when it passes the limit: at
// once when the page holds it, else from the worker.
function listingForCopy(runId) {
  if (state.copy === 'held') return { listing: Promise.resolve(new Blob([state.text], { type: 'text/plain' })) };
  let end;
  const listing = new Promise((resolve, reject) => {
    end = () => reject(new Error('ended'));
    ask({ type: 'copy', run: runId, limit: CLIPBOARD_LIMIT }, ({ copy, failed }) => {
      if (failed) reject(new Error('failed'));
      else resolve(copy);
    });
  });
  return { listing, end };
}

// Puts the listing on the clipboard. Where the browser takes a clipboard
// item whose text is still to come, the clipboard is asked at once, while
// the click still counts: some browsers let a page copy only then.
async function toClipboard(listing) {
  if (typeof ClipboardItem === 'function' && navigator.clipboard.write) {
    await navigator.clipboard.write([new ClipboardItem({ 'text/plain': listing })]);
  } else {
    await navigator.clipboard.writeText(await (await listing).text());
  }
}

// The button says that it is at work until the clipboard has the text; the
// note says "Copied." only for the whole listing of the run shown.
ui.copy.addEventListener('click', async () => {
  if (state.copying || !(state.copy === 'held' || state.copy === 'ask')) return;
  const runId = state.runId;
  const { listing, end } = listingForCopy(runId);
  const copying = { end: end ?? (() => {}) };
  state.copying = copying;
  ui.copied.textContent = '';
  ui.copy.textContent = 'Copying…';
  ui.copy.setAttribute('aria-busy', 'true');
  // What came of making the listing: 'made', 'too-long' or 'failed'.
  let outcome = null;
  const whole = listing.then((blob) => {
    outcome = blob ? 'made' : 'too-long';
    if (!blob) throw new Error('too long');
    return blob;
  }, (error) => {
    outcome = 'failed';
    throw error;
  });
  whole.catch(() => {}); // the clipboard's answer says how it ended
  try {
    await toClipboard(whole);
    if (state.copying === copying) ui.copied.textContent = 'Copied.';
  } catch {
    if (state.copying !== copying) return;
    if (outcome === 'too-long') {
      showCopy('too-long');
    } else if (outcome === 'failed') {
      ui.copied.textContent = 'The browser could not make the listing for copying.';
    } else {
      ui.copied.textContent = state.copy === 'held'
        ? 'The browser did not allow copying; select the text instead.'
        : 'The browser did not allow copying; Download listing saves the whole of it.';
    }
  } finally {
    if (state.copying === copying) endCopy();
  }
});

// A file dropped anywhere on the page is listed.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  if (!event.dataTransfer.types.includes('Files')) return;
  dragDepth += 1;
  ui.drop.hidden = false;
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(dragDepth - 1, 0);
  if (dragDepth === 0) ui.drop.hidden = true;
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  ui.drop.hidden = true;
  // The entries must be taken while the event lasts; a folder's files are
  // gathered after.
  const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
  const entries = items.map((item) => item.webkitGetAsEntry?.() ?? null);
  const files = items.map((item) => item.getAsFile());
  if (entries.some((entry) => entry?.isDirectory)) {
    Promise.all(entries.map((entry, at) => (entry ? filesIn(entry) : [{ file: files[at], name: files[at].name }])))
      .then((lists) => choose(lists.flat().map((found) => ({ ...found, inFolder: true }))), () => {
        showError('page', '', 'The browser could not read the folder dropped.');
      });
  } else {
    choose(files.filter(Boolean).map((file) => ({ file, name: file.name })));
  }
});

// The files of a dropped folder and of the folders in it, named by their
// paths from the folder dropped.
async function filesIn(entry) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    return [{ file, name: entry.fullPath.replace(/^\//, '') }];
  }
  const reader = entry.createReader();
  const found = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return found;
    for (const inner of batch) found.push(...await filesIn(inner));
  }
}

// Several archives: a row for each, its header's values and bank count or
// its failure, and a search of their banks' names.
function startFolder(chosen) {
  leaveFolder(); // the folder before goes with the worker's answers, if it had any
  if (answers.size > 0) restartWorker();
  const files = [...chosen].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  state.runId += 1;
  leaveOrder();
  const runId = state.runId;
  state.folder = { files, summaries: null, ready: false, current: -1 };
  state.reading = true;
  state.listed = false;
  endCopy();
  hideError();
  for (const section of [ui.summary, ui.banks, ui.text, ui.archives]) section.hidden = true;
  ui.archiveList.replaceChildren();
  ui.find.value = '';
  showFound(null);
  startBusy('Reading the archives…');
  ask({ type: 'archives', files: files.map(({ file }) => file), names: files.map(({ name }) => name) }, (answer) => {
    if (runId !== state.runId) return;
    endBusy();
    if (answer.failed) {
      showError('page', '', 'The page could not read these archives.', `(Its reason: ${answer.reason}.)`);
      return;
    }
    state.folder.summaries = answer.summaries;
    state.folder.shownNames = answer.names;
    state.folder.ready = true;
    ui.archives.dataset.held = String(answer.held);
    showArchives();
  }, ({ read, total }) => {
    if (runId !== state.runId) return;
    ui.progress.max = total;
    ui.progress.value = read;
    const words = `${grouped(read)} of ${grouped(total)}`;
    ui.progress.setAttribute('aria-valuetext', words);
    ui.progressText.textContent = `Reading the archives: ${words}`;
  });
}

// The folder chosen no longer applies.
function leaveFolder() {
  state.folder = null;
  ui.archives.hidden = true;
  ui.archiveList.replaceChildren();
  clearTimeout(findTimer);
}

function tableCell(text, className = '') {
  const element = document.createElement('td');
  element.className = className;
  element.textContent = text;
  return element;
}

// A button that lists the archive at place, with its banks filtered.
function archiveButton(place, filter = '') {
  const { name } = state.folder.files[place];
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'link';
  button.textContent = state.folder.shownNames[place];
  button.addEventListener('click', () => {
    const { folder } = state;
    folder.current = place;
    for (const row of ui.archiveList.rows) row.removeAttribute('aria-current');
    ui.archiveList.rows[place].setAttribute('aria-current', 'true');
    startRun(folder.files[place].file, name, { fromFolder: true, filter });
  });
  return button;
}

function showArchives() {
  const { folder } = state;
  const fragment = document.createDocumentFragment();
  let banks = 0;
  let failed = 0;
  folder.summaries.forEach((summary, place) => {
    const row = document.createElement('tr');
    const name = document.createElement('td');
    name.append(archiveButton(place));
    row.append(name);
    if (summary.code) {
      failed += 1;
      const header = summary.header ? `${summary.header.signature}, version ${grouped(summary.header.version)}, ` +
        `bank address ${grouped(summary.header.bankAddress)}: ` : '';
      const cell = tableCell(`${header}${summary.message} (${summary.code})`, 'failed');
      cell.colSpan = 4;
      row.append(cell);
    } else {
      const { header, count } = summary;
      banks += count;
      row.append(tableCell(header.signature), tableCell(grouped(header.version), 'num'),
        tableCell(grouped(header.bankAddress), 'num'), tableCell(grouped(count), 'num'));
    }
    fragment.append(row);
  });
  ui.archiveList.replaceChildren(fragment);
  const archivesText = `${grouped(folder.files.length)} ${folder.files.length === 1 ? 'archive' : 'archives'}`;
  ui.archivesShown.textContent = `${archivesText}, ${banksText(banks)}` +
    (failed ? `; ${grouped(failed)} could not be listed` : '');
  ui.archives.hidden = false;
  ui.announce.textContent = ui.archivesShown.textContent;
}

// The banks found across the archives, at most FOUND_SHOWN of them.
const FOUND_SHOWN = 1000;
let findTimer = 0;

function showFound(answer, filter = '') {
  ui.found.hidden = !answer || answer.total === 0;
  ui.foundList.replaceChildren();
  ui.foundMore.hidden = !answer;
  if (!answer) return;
  const fragment = document.createDocumentFragment();
  for (const [archive, place, name] of answer.matches) {
    const row = document.createElement('tr');
    const where = document.createElement('td');
    where.append(archiveButton(archive, filter));
    const shown = document.createElement('td');
    shown.className = 'name';
    shown.textContent = name;
    row.append(where, tableCell(grouped(place + 1), 'num'), shown);
    fragment.append(row);
  }
  ui.foundList.replaceChildren(fragment);
  const holding = new Set(answer.matches.map(([archive]) => archive)).size;
  ui.foundMore.textContent = answer.total === 0 ? `No bank's name holds “${filter}”.`
    : `${banksText(answer.total)} found` + (answer.total > answer.matches.length
      ? `; the first ${grouped(answer.matches.length)} are shown, from ${grouped(holding)} archives.`
      : ` in ${grouped(holding)} ${holding === 1 ? 'archive' : 'archives'}.`);
}

function findBanks() {
  const { folder } = state;
  const filter = ui.find.value;
  if (!folder?.ready) return;
  if (!filter) {
    showFound(null);
    return;
  }
  folder.finding = filter;
  ask({ type: 'find', filter, limit: FOUND_SHOWN }, (answer) => {
    if (state.folder !== folder || folder.finding !== filter) return;
    if (answer.failed) {
      ui.foundMore.textContent = 'The page could not search these archives.';
      ui.foundMore.hidden = false;
      return;
    }
    showFound(answer, filter);
  });
}

ui.find.addEventListener('input', () => {
  clearTimeout(findTimer);
  findTimer = setTimeout(findBanks, 150);
});

startWorker();
