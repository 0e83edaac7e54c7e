// The page: hands the chosen archive to the worker, then shows the outcome:
// the header values, the table of banks (only the rows on screen are drawn)
// and the listing as the console prints it. The worker reads the file by
// position and keeps the reader's records; the page asks it for what it shows.
// The page script puts the shipped sample (SAMPLE_BASE64) before this module.
/* global SAMPLE_BASE64 */

const MAX_SPACE = 15_000_000; // pixels of scroll height, within what browsers allow
const TEXT_LIMIT = 1024 * 1024; // characters of the listing shown in full
// Of a longer listing, the part shown: laying out a whole mebibyte of text
// holds up the page's next frame for a third of a second.
const PART_SHOWN = 64 * 1024;
const AROUND = 4; // rows drawn beyond the view on each side
const PHONE = matchMedia('(max-width: 40rem)');

const $ = (id) => document.getElementById(id);
const ui = {
  file: $('file'), sample: $('sample'), notice: $('notice'), busy: $('busy'), error: $('error'),
  errorTitle: $('error-title'), errorText: $('error-text'), summary: $('summary'),
  fileName: $('file-name'), fileSize: $('file-size'), signature: $('signature'), version: $('version'),
  bankAddress: $('bank-address'), unknown: $('unknown'), bankCount: $('bank-count'), banks: $('banks'),
  filter: $('filter'), shown: $('shown'), rows: $('rows'), space: $('rows-space'), view: $('rows-view'),
  text: $('text'), listing: $('listing'), note: $('listing-note'), copy: $('copy-listing'),
  copied: $('copied'), download: $('download-listing'), drop: $('drop'),
};

// A module worker from a data: address: opened from disk, the page's origin
// is opaque, and Chromium starts no module worker from its blob: addresses.
const worker = new Worker(`data:text/javascript;charset=utf-8,${encodeURIComponent($('worker-source').textContent)}`,
  { type: 'module' });

// What the page shows now. A run is one archive read; an order is one sort
// and filter of its banks; each question to the worker has its own number.
const state = {
  runId: 0, orderId: 0, question: 0, rowsQuestion: 0, fileName: '',
  listed: false, count: 0, shown: 0,
  key: 'order', descending: false,
  report: null, // the run's whole report, a promise of a Blob, once asked for
  downloadUrl: null,
  topPx: 0, // where the view begins, in pixels of all the rows
  ownScroll: -1, // the scroll position the page set itself
  drawn: null, // the first and last rows drawn, and their order
  widest: 0, // the widest name of the table, in columns, for the phone's cards
};

const answers = new Map(); // question number: what to do with the answer
const headers = new Map(); // a list's question number: what to do with the header, before the answer
function ask(question, then, onHeader) {
  state.question += 1;
  answers.set(state.question, then);
  if (onHeader) headers.set(state.question, onHeader);
  worker.postMessage({ ...question, id: state.question });
  return state.question;
}

function sizeText(bytes) {
  const units = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const exact = `${bytes.toLocaleString('en')} bytes`;
  return unit === 0 ? exact : `${value.toFixed(1)} ${units[unit]} (${exact})`;
}

function rowHeight() {
  return parseFloat(getComputedStyle(ui.rows).getPropertyValue('--row-height')) || 28;
}
const viewRows = () => Math.max(Math.floor(ui.rows.clientHeight / rowHeight()), 1);

function startRun(file, name) {
  state.runId += 1;
  state.orderId += 1; // an order asked for the last archive no longer applies
  const runId = state.runId;
  ask({ type: 'name', name }, ({ name: shown }) => {
    if (runId === state.runId) ui.fileName.textContent = shown;
  });
  ask({ type: 'list', run: runId, file, first: 0, last: viewRows() + 2 * AROUND, widest: PHONE.matches },
    (answer) => finishRun(runId, answer), ({ header }) => {
      if (runId === state.runId) showHeader(header);
    });
  state.fileName = name;
  state.listed = false;
  state.count = 0;
  state.shown = 0;
  state.report = null;
  state.drawn = null;
  if (state.downloadUrl) URL.revokeObjectURL(state.downloadUrl);
  state.downloadUrl = null;
  ui.copied.textContent = '';
  ui.listing.removeAttribute('data-status');
  ui.listing.textContent = '';
  ui.error.hidden = true;
  ui.error.removeAttribute('data-kind');
  ui.banks.hidden = true;
  ui.text.hidden = true;
  ui.summary.hidden = false;
  ui.fileName.textContent = '';
  ui.fileSize.textContent = sizeText(file.size);
  for (const field of [ui.signature, ui.version, ui.bankAddress, ui.unknown, ui.bankCount]) {
    field.textContent = '–';
  }
  delete ui.bankCount.dataset.count;
  ui.busy.hidden = false;
  document.body.setAttribute('aria-busy', 'true');
}

function showError(kind, title, text) {
  ui.error.dataset.kind = kind;
  ui.errorTitle.textContent = title;
  ui.errorText.textContent = text;
  ui.error.hidden = false;
}

function showText(text, complete) {
  if (!complete || text.length > TEXT_LIMIT) {
    // Cut at the end of a line, so that no character is split.
    const shown = text.slice(0, text.lastIndexOf('\n', PART_SHOWN - 1) + 1);
    ui.listing.textContent = shown;
    ui.note.textContent = `Shown here is the listing's beginning, its first ${shown.length.toLocaleString('en')} ` +
      'characters. Download listing saves the whole of it.';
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
  ui.version.textContent = String(header.version);
  ui.bankAddress.textContent = String(header.bankAddress);
  ui.unknown.textContent = String(header.unknown);
}

function finishRun(runId, answer) {
  if (runId !== state.runId) return;
  const { status, header, count, text, textComplete, message, cells, tooLarge, unreadable, failed } = answer;
  if (header) showHeader(header);
  if (failed) {
    showError('page', 'The page could not read this archive:', answer.reason);
  } else if (unreadable) {
    showError('unreadable', 'The browser could not read this file. It may have been moved, changed or ' +
      'removed since it was chosen: choose it again.', unreadable);
  } else if (tooLarge) {
    showError('too-large', 'This archive\'s bank table is more than this browser can hold in its memory.',
      'The console program, vantrel, can list it.');
  } else {
    showText(text, textComplete);
    if (status === 0) {
      state.listed = true;
      state.count = count;
      state.widest = answer.widest ?? 0;
      ui.bankCount.textContent = count.toLocaleString('en');
      ui.bankCount.dataset.count = String(count);
      ui.filter.value = '';
      state.key = 'order';
      state.descending = false;
      showSortState();
      ui.banks.hidden = false;
      ui.banks.removeAttribute('aria-busy');
      showOrder(count, cells);
    } else {
      showError('archive', 'This archive cannot be listed:', message);
    }
  }
  ui.busy.hidden = true;
  document.body.removeAttribute('aria-busy');
  ui.listing.dataset.status = String(failed || unreadable || tooLarge ? 1 : status);
}

// The table: only the rows in view, and a few around them, are in the page.
// Past MAX_SPACE pixels of rows, the scroll bar moves through them in
// proportion, and the view begins at a whole row.
function geometry() {
  const height = rowHeight();
  const full = state.shown * height;
  const space = Math.min(full, MAX_SPACE);
  const view = ui.rows.clientHeight;
  return { height, full, space, view, maxTop: Math.max(full - view, 0) };
}

// A new order's count and first rows, shown together.
function showOrder(shown, cells) {
  state.shown = shown;
  ui.shown.textContent = shown === state.count
    ? `${shown.toLocaleString('en')} banks`
    : `${shown.toLocaleString('en')} of ${state.count.toLocaleString('en')} banks`;
  sizeCards();
  const { space } = geometry();
  ui.space.style.height = `${space}px`;
  state.topPx = 0;
  scrollTo(0);
  const last = Math.min(viewRows() + 2 * AROUND, shown);
  showRows(0, last, state.orderId, cells.slice(0, last));
}

// Moves the scroll bar to the view beginning at topPx.
function scrollTo(topPx) {
  const { space, view, maxTop } = geometry();
  ui.rows.scrollTop = maxTop === 0 ? 0 : Math.round((topPx / maxTop) * Math.max(space - view, 0));
  state.ownScroll = ui.rows.scrollTop;
}

function onScroll() {
  if (!state.listed) return;
  if (ui.rows.scrollTop === state.ownScroll) return;
  state.ownScroll = -1;
  const { height, full, space, view, maxTop } = geometry();
  if (full <= MAX_SPACE) {
    state.topPx = ui.rows.scrollTop;
  } else {
    const fraction = Math.min(ui.rows.scrollTop / Math.max(space - view, 1), 1);
    state.topPx = Math.min(Math.round((fraction * maxTop) / height) * height, maxTop);
  }
  drawRows();
}

// Steps the view to the row `to` gives from the view's geometry, at its top.
function step(to) {
  const { height, view, maxTop } = geometry();
  const top = to({ floor: Math.floor(state.topPx / height), ceil: Math.ceil(state.topPx / height),
    after: Math.floor((state.topPx + view) / height), screen: viewRows() });
  state.topPx = Math.min(Math.max(top, 0) * height, maxTop);
  scrollTo(state.topPx);
  drawRows();
}

// One row at a time, and a screen at a time: Page Down brings the row after
// the last one wholly in view to the top, Page Up the rows before the first.
const KEY_STEPS = {
  ArrowDown: ({ floor }) => floor + 1,
  ArrowUp: ({ ceil }) => ceil - 1,
  PageDown: ({ after }) => after,
  PageUp: ({ ceil, screen }) => ceil - screen,
  Home: () => 0,
  End: () => Infinity,
};

function cell(text, className, label) {
  const element = document.createElement('div');
  element.setAttribute('role', 'cell');
  element.className = className;
  element.dataset.label = label;
  element.textContent = text;
  return element;
}

const LABELS = ['Bank', 'Name', 'ID', 'Entries', 'Index offset', 'Block size'];

// Asks the worker for the rows in view, unless they are drawn or asked for.
function drawRows() {
  const { height } = geometry();
  const first = Math.max(Math.floor(state.topPx / height) - AROUND, 0);
  const last = Math.min(Math.floor(state.topPx / height) + viewRows() + 1 + AROUND, state.shown);
  const { drawn } = state;
  if (drawn && drawn.first === first && drawn.last === last && drawn.orderId === state.orderId) {
    placeRows();
    return;
  }
  const { orderId } = state;
  const question = ask({ type: 'rows', first, last }, ({ cells }) => {
    if (question === state.rowsQuestion && orderId === state.orderId) showRows(first, last, orderId, cells);
  });
  state.rowsQuestion = question;
}

// Puts the drawn rows where they stand against the view.
function placeRows() {
  const { height } = geometry();
  if (!state.drawn) return;
  ui.view.style.transform = `translateY(${ui.rows.scrollTop + state.drawn.first * height - state.topPx}px)`;
}

function showRows(first, last, orderId, cells) {
  const fragment = document.createDocumentFragment();
  for (const [number, name, ...fields] of cells) {
    const row = document.createElement('div');
    row.className = 'row';
    row.setAttribute('role', 'row');
    row.append(cell(number, 'num', LABELS[0]), cell(name, 'name', LABELS[1]),
      ...fields.map((field, at) => cell(field, 'num', LABELS[at + 2])));
    fragment.append(row);
  }
  state.drawn = { first, last, orderId };
  ui.view.replaceChildren(fragment);
  placeRows();
}

// At phone width each bank is a card that holds its whole name: as tall as
// the table's widest name needs at the card's width.
function sizeCards() {
  if (!PHONE.matches) {
    ui.rows.style.removeProperty('--row-height');
    return;
  }
  const probe = document.createElement('span');
  probe.className = 'name probe';
  probe.textContent = '0'.repeat(40);
  ui.rows.append(probe);
  const column = probe.getBoundingClientRect().width / 40;
  const line = probe.getBoundingClientRect().height;
  probe.remove();
  const style = getComputedStyle(ui.rows);
  const padding = parseFloat(style.getPropertyValue('--card-padding')) || 8;
  const width = Math.max(ui.rows.clientWidth - 2 * padding, column);
  const nameLines = Math.max(Math.ceil((state.widest * column) / width), 1);
  // The bank's number, its name and its four fields, one a line.
  ui.rows.style.setProperty('--row-height', `${Math.ceil((nameLines + 5) * line + 2 * padding)}px`);
}

function relayout() {
  if (!state.listed) return;
  const topRow = Math.floor(state.topPx / rowHeight());
  sizeCards();
  const { height, space, maxTop } = geometry();
  ui.space.style.height = `${space}px`;
  state.topPx = Math.min(topRow * height, maxTop);
  scrollTo(state.topPx);
  state.drawn = null;
  drawRows();
}

PHONE.addEventListener('change', () => {
  if (!state.listed) return;
  if (!PHONE.matches) {
    relayout();
    return;
  }
  const runId = state.runId;
  ask({ type: 'widest', run: runId }, ({ widest }) => {
    if (runId !== state.runId) return;
    state.widest = widest;
    relayout();
  });
});

function showSortState() {
  for (const button of document.querySelectorAll('.head [data-key]')) {
    const sorted = button.dataset.key === state.key;
    button.parentElement.setAttribute('aria-sort',
      sorted ? (state.descending ? 'descending' : 'ascending') : 'none');
  }
}

// Asks for the order and filter set; the count, the rows and the busy state
// change together when it comes.
function requestOrder() {
  state.orderId += 1;
  const { orderId } = state;
  ui.banks.setAttribute('aria-busy', 'true');
  ask({
    type: 'order', key: state.key, descending: state.descending, filter: ui.filter.value,
    first: 0, last: viewRows() + 2 * AROUND,
  }, ({ count, cells, failed }) => {
    if (orderId !== state.orderId) return;
    ui.banks.removeAttribute('aria-busy');
    if (failed) {
      ui.shown.textContent = 'This browser could not hold that order of the banks.';
      return;
    }
    showOrder(count, cells);
  });
}

// The run's whole report, as a Blob (null when it could not be made).
function wholeReport() {
  if (!state.report) {
    const run = state.runId;
    state.report = new Promise((resolve) => ask({ type: 'report', run }, ({ report }) => resolve(report)));
  }
  return state.report;
}

worker.onmessage = ({ data }) => {
  if (data.type === 'header') {
    headers.get(data.id)?.(data);
    return;
  }
  const then = answers.get(data.id);
  answers.delete(data.id);
  headers.delete(data.id);
  then?.(data);
};

worker.onerror = (event) => {
  event.preventDefault();
  ui.busy.hidden = true;
  showError('page', 'The page could not read the archive:', 'its worker stopped.');
  document.body.removeAttribute('aria-busy');
  ui.listing.dataset.status = '1';
};

ui.file.addEventListener('change', () => {
  const [file] = ui.file.files;
  // Emptied, so that choosing the same file again (changed, say) reads it anew.
  ui.file.value = '';
  ui.notice.hidden = true;
  if (file) startRun(file, file.name);
});

ui.sample.addEventListener('click', () => {
  const bytes = Uint8Array.from(atob(SAMPLE_BASE64), (char) => char.charCodeAt(0));
  ui.notice.hidden = true;
  startRun(new File([bytes], 'sample.big'), 'sample.big');
});

for (const button of document.querySelectorAll('.head [data-key]')) {
  button.addEventListener('click', () => {
    const { key } = button.dataset;
    state.descending = state.key === key ? !state.descending : false;
    state.key = key;
    showSortState();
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
  if (!state.listed || !to || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.shiftKey && key === event.key) return;
  event.preventDefault();
  step(to);
});
new ResizeObserver(() => relayout()).observe(ui.rows);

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

ui.copy.addEventListener('click', async () => {
  const runId = state.runId;
  ui.copied.textContent = '';
  try {
    const report = await wholeReport();
    if (runId !== state.runId) return;
    const text = await report.text();
    if (runId !== state.runId) return;
    await navigator.clipboard.writeText(text);
    if (runId === state.runId) ui.copied.textContent = 'Copied.';
  } catch {
    if (runId === state.runId) {
      ui.copied.textContent = 'The browser did not allow copying; select the text instead.';
    }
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
  const { files } = event.dataTransfer;
  if (files.length === 0) return;
  ui.notice.textContent = files.length > 1
    ? `${files.length} files were dropped; the page lists one archive at a time, the first of them.` : '';
  ui.notice.hidden = files.length === 1;
  startRun(files[0], files[0].name);
});
