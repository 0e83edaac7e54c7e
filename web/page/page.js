// The page: hands the chosen archive to the worker, then shows the outcome:
// the header values, the table of banks (only the rows on screen are drawn)
// and the listing exactly as the console prints it.
/* global SAMPLE_BASE64 */

const ROW_HEIGHT = 28; // pixels; the style gives each row this height
const MAX_SPACE = 15_000_000; // pixels of scroll height, within what browsers allow
const TEXT_LIMIT = 1024 * 1024; // bytes of the listing shown in full
const FIRST_ROWS = 64; // rows sent with a run's outcome, more than a screen holds
// Of a longer listing, the bytes shown: laying out a whole mebibyte of text
// held up the page's next frame for a third of a second at 1,000,000 banks.
const PART_SHOWN = 64 * 1024;
const HEADER_LINES = /^(.{4})\t\t\t\tVersion: (-?\d+)\nBank Address: (-?\d+)\t\tUnknown: (-?\d+)\n/s;

const $ = (id) => document.getElementById(id);
const ui = {
  file: $('file'), sample: $('sample'), busy: $('busy'), busyText: $('busy-text'), error: $('error'),
  summary: $('summary'), fileName: $('file-name'), fileSize: $('file-size'),
  signature: $('signature'), version: $('version'), bankAddress: $('bank-address'),
  unknown: $('unknown'), bankCount: $('bank-count'), banks: $('banks'), filter: $('filter'),
  shown: $('shown'), rows: $('rows'), space: $('rows-space'), view: $('rows-view'),
  text: $('text'), listing: $('listing'), note: $('listing-note'), copy: $('copy-listing'),
  copied: $('copied'), download: $('download-listing'), drop: $('drop'),
};

const workerUrl = URL.createObjectURL(
  new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
const worker = new Worker(workerUrl);

// What the page shows now.
const state = {
  runId: 0, orderId: 0, name: '', head: null, report: null, listed: false, count: 0, shown: 0,
  // The status a successful run ends with, set once its first rows are drawn.
  status: null,
  firstCells: null, // the first rows' cells, sent with a run's outcome
  key: 'order', descending: false, downloadUrl: null, drawn: -1,
};

function sizeText(bytes) {
  const units = ['bytes', 'KiB', 'MiB', 'GiB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const exact = `${bytes.toLocaleString('en')} bytes`;
  return unit === 0 ? exact : `${value.toFixed(1)} ${units[unit]} (${exact})`;
}

function startRun(file, name) {
  state.runId += 1;
  state.orderId += 1; // an order asked for the last archive no longer applies
  // The worker starts at once; the page makes ready meanwhile.
  worker.postMessage({ type: 'list', id: state.runId, orderId: state.orderId, rows: FIRST_ROWS, file });
  state.head = null;
  state.report = null;
  ui.download.href = '#';
  state.listed = false;
  state.status = null;
  state.count = 0;
  state.shown = 0;
  if (state.downloadUrl) URL.revokeObjectURL(state.downloadUrl);
  state.downloadUrl = null;
  state.name = name;
  ui.listing.removeAttribute('data-status');
  ui.listing.textContent = '';
  ui.error.hidden = true;
  ui.error.textContent = '';
  ui.banks.hidden = true;
  ui.text.hidden = true;
  ui.summary.hidden = false;
  ui.fileName.textContent = name;
  ui.fileSize.textContent = sizeText(file.size);
  for (const field of [ui.signature, ui.version, ui.bankAddress, ui.unknown, ui.bankCount]) {
    field.textContent = '–';
  }
  ui.busyText.textContent = `Reading ${name}…`;
  ui.busy.hidden = false;
  document.body.setAttribute('aria-busy', 'true');
}

function showHeader(head) {
  // The header lines hold ASCII only; at most the first 100 bytes are needed.
  const match = HEADER_LINES.exec(String.fromCharCode(...head.subarray(0, 100)));
  if (!match) return;
  [ui.signature.textContent, ui.version.textContent, ui.bankAddress.textContent,
    ui.unknown.textContent] = match.slice(1);
}

// head: the report's first bytes, all of it up to TEXT_LIMIT.
function showText(head, size) {
  let shown = head;
  if (size > TEXT_LIMIT) {
    // Cut at the end of a line, so that no character is split.
    const cut = head.lastIndexOf(0x0a, PART_SHOWN - 1);
    shown = head.subarray(0, cut + 1);
    ui.note.textContent = `The listing is ${sizeText(size)}; shown here are its first ` +
      `${sizeText(shown.length)}. Download listing saves the whole of it.`;
    ui.note.hidden = false;
  } else {
    ui.note.hidden = true;
  }
  ui.listing.textContent = new TextDecoder().decode(shown);
  ui.text.hidden = false;
}

function finishRun({ id, status, head, size, banks, orderId, firstCells }) {
  if (id !== state.runId) return;
  state.head = new Uint8Array(head);
  // A long report stays with the worker until it is saved or copied.
  state.report = size === state.head.length
    ? Promise.resolve(new Blob([state.head], { type: 'text/plain' })) : null;
  showHeader(state.head);
  showText(state.head, size);
  if (status === 0 && banks !== null) {
    state.listed = true;
    state.count = banks;
    state.shown = banks;
    ui.bankCount.textContent = state.count.toLocaleString('en');
    ui.bankCount.dataset.count = String(state.count);
    ui.filter.value = '';
    state.key = 'order';
    state.descending = false;
    showSortState();
    ui.banks.hidden = false;
    // The run ends once the table's first rows are drawn: those the worker
    // sent with the outcome, unless more are in view.
    state.status = status;
    if (orderId === state.orderId) {
      state.firstCells = firstCells;
      ui.banks.removeAttribute('aria-busy');
      ui.rows.scrollTop = 0;
      layoutRows();
      state.firstCells = null;
    } else {
      requestOrder(); // sets aside an order asked for while the archive was read
    }
  } else {
    // A failed run lists no bank: the table would be a partial result.
    ui.bankCount.textContent = '0';
    ui.bankCount.dataset.count = '0';
    ui.error.textContent = status === 0
      ? 'The listing could not be split into banks.'
      : new TextDecoder().decode(errorMessage(state.head));
    ui.error.hidden = false;
  }
  if (state.status === null) endRun(status);
}

function endRun(status) {
  ui.busy.hidden = true;
  document.body.removeAttribute('aria-busy');
  ui.listing.dataset.status = String(status);
}

// A failed run's message is its report's last line, after the last line
// break; such a report is short, and all of it is in head.
function errorMessage(head) {
  return head.subarray(head.lastIndexOf(0x0a) + 1);
}

// The table: only the rows in view, and a few around them, are in the page.
function shownCount() {
  return state.shown;
}

function layoutRows() {
  const count = shownCount();
  ui.space.style.height = `${Math.min(count * ROW_HEIGHT, MAX_SPACE)}px`;
  ui.shown.textContent = count === state.count
    ? `${count.toLocaleString('en')} banks`
    : `${count.toLocaleString('en')} of ${state.count.toLocaleString('en')} banks`;
  state.drawn = -1;
  drawRows();
}

function cell(text, className) {
  const element = document.createElement('div');
  element.setAttribute('role', 'cell');
  if (className) element.className = className;
  element.textContent = text;
  // A name too long for its column shows whole when pointed at.
  if (className === 'name') element.title = text;
  return element;
}

// Where the table's view begins, in pixels of all its rows; past MAX_SPACE the
// scroll bar moves through the rows in proportion.
function viewTop(count, viewHeight) {
  const full = count * ROW_HEIGHT;
  const space = Math.min(full, MAX_SPACE);
  const scrollable = Math.max(space - viewHeight, 1);
  const fraction = Math.min(ui.rows.scrollTop / scrollable, 1);
  return full <= MAX_SPACE ? ui.rows.scrollTop : fraction * Math.max(full - viewHeight, 0);
}

// Asks the worker for the rows in view, unless they are drawn or asked for.
function drawRows() {
  const count = shownCount();
  const viewHeight = ui.rows.clientHeight;
  const first = Math.max(Math.floor(viewTop(count, viewHeight) / ROW_HEIGHT) - 5, 0);
  if (first === state.drawn) return;
  state.drawn = first;
  const last = Math.min(first + Math.ceil(viewHeight / ROW_HEIGHT) + 10, count);
  const { firstCells } = state;
  if (firstCells && first === 0 && (firstCells.length >= last || firstCells.length === count)) {
    showRows({ orderId: state.orderId, first, cells: firstCells.slice(0, last) });
  } else {
    worker.postMessage({ type: 'rows', first, last });
  }
}

// The rows the worker sent, if they are still the ones in view.
function showRows({ orderId, first, cells }) {
  if (orderId !== state.orderId || first !== state.drawn) return;
  const fragment = document.createDocumentFragment();
  for (const [number, name, ...fields] of cells) {
    const row = document.createElement('div');
    row.className = 'row';
    row.setAttribute('role', 'row');
    row.append(cell(number, 'num'), cell(name, 'name'), ...fields.map((field) => cell(field, 'num')));
    fragment.append(row);
  }
  const top = viewTop(shownCount(), ui.rows.clientHeight);
  ui.view.style.transform = `translateY(${ui.rows.scrollTop + (first * ROW_HEIGHT - top)}px)`;
  ui.view.replaceChildren(fragment);
  if (state.status !== null) {
    endRun(state.status);
    state.status = null;
  }
}

function showSortState() {
  for (const button of document.querySelectorAll('.head [data-key]')) {
    const sorted = button.dataset.key === state.key;
    button.parentElement.setAttribute('aria-sort',
      sorted ? (state.descending ? 'descending' : 'ascending') : 'none');
  }
}

function requestOrder() {
  state.orderId += 1;
  ui.banks.setAttribute('aria-busy', 'true');
  worker.postMessage({
    type: 'order', id: state.orderId, key: state.key, descending: state.descending,
    filter: ui.filter.value,
  });
}

// The whole report, as a Blob, once the worker has sent it.
const reportWaits = new Map();
function wholeReport() {
  if (!state.report) {
    const id = state.runId;
    state.report = new Promise((resolve) => reportWaits.set(id, resolve));
    worker.postMessage({ type: 'report', id });
  }
  return state.report;
}

worker.onmessage = ({ data }) => {
  if (data.type === 'listed') {
    finishRun(data);
  } else if (data.type === 'rows') {
    showRows(data);
  } else if (data.type === 'report') {
    reportWaits.get(data.id)?.(data.report);
    reportWaits.delete(data.id);
  } else if (data.type === 'ordered' && data.id === state.orderId) {
    state.shown = data.count;
    ui.banks.removeAttribute('aria-busy');
    ui.rows.scrollTop = 0;
    layoutRows();
  }
};

worker.onerror = (event) => {
  event.preventDefault();
  ui.busy.hidden = true;
  ui.error.textContent = 'The page could not read the archive: its worker stopped.';
  ui.error.hidden = false;
  document.body.removeAttribute('aria-busy');
  ui.listing.dataset.status = '1';
};

ui.file.addEventListener('change', () => {
  const [file] = ui.file.files;
  if (file) startRun(file, file.name);
});

ui.sample.addEventListener('click', () => {
  const bytes = Uint8Array.from(atob(SAMPLE_BASE64), (char) => char.charCodeAt(0));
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

ui.rows.addEventListener('scroll', () => requestAnimationFrame(drawRows), { passive: true });
new ResizeObserver(() => {
  if (state.listed) drawRows();
}).observe(ui.rows);

ui.download.addEventListener('click', async (event) => {
  if (state.downloadUrl) return; // the link saves the report as it stands
  event.preventDefault();
  if (!state.head) return;
  const id = state.runId;
  const report = await wholeReport();
  if (id !== state.runId) return;
  state.downloadUrl = URL.createObjectURL(report);
  ui.download.href = state.downloadUrl;
  ui.download.download = `${state.name}.txt`;
  ui.download.click();
});

ui.copy.addEventListener('click', async () => {
  if (!state.head) return;
  try {
    await navigator.clipboard.writeText(await (await wholeReport()).text());
    ui.copied.textContent = 'Copied.';
  } catch {
    ui.copied.textContent = 'The browser did not allow copying; select the text instead.';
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
  const [file] = event.dataTransfer.files;
  if (file) startRun(file, file.name);
});
