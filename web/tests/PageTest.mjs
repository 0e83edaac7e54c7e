// The page in a real browser, opened from disk as a user opens it: a copy of
// vantrel.html alone in an empty folder. Every archive is listed by the page
// and by the console program; the page's listing, download, status and
// message must be the console's, and every cell of its table the reader's
// records (vantrel-list --json). The browser's own request log must hold
// nothing but the page itself and its worker.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  copyFileSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { rendererPeakKiB } from './RendererMemory.mjs';
import { header, writeSparse } from './SparseArchive.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests run through CTest)`);
  return value;
};
const require = createRequire(join(env('VANTREL_NODE_MODULES'), 'index.js'));
const { chromium } = require('playwright-core');

const work = mkdtempSync(join(tmpdir(), 'vantrel-web-'));
const lone = mkdtempSync(join(tmpdir(), 'vantrel-page-'));
copyFileSync(env('VANTREL_PAGE'), join(lone, 'vantrel.html'));
const pageUrl = pathToFileURL(join(lone, 'vantrel.html')).href;
const GiB = 2 ** 30;

// The console program's report for a file in `dir`: everything after the
// prompt line, and the status.
function nativeRun(dir, file) {
  const run = spawnSync(env('VANTREL_EXE'), { cwd: dir, input: `${file}\n`, maxBuffer: 1 << 30 });
  assert.equal(run.error, undefined);
  const out = run.stdout;
  const start = out.indexOf(0x0a) + 1;
  assert.ok(start > 0, 'the console printed its prompt line');
  return { report: out.subarray(start), status: run.status };
}

// The reader's records of a file, each bank's name as its stored bytes.
function records(path) {
  const run = spawnSync(env('VANTREL_LIST'), ['--json', '--', path], { maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, `vantrel-list ${path}`);
  const archive = JSON.parse(run.stdout.toString('utf8'));
  for (const bank of archive.banks) {
    bank.stored = bank.name_hex === undefined ? Buffer.from(bank.name, 'utf8') : Buffer.from(bank.name_hex, 'hex');
  }
  return archive;
}

// A table of banks named prefix0, prefix1, ...
function table(count, prefix = 'bank_') {
  const parts = [Buffer.alloc(4)];
  parts[0].writeInt32LE(count);
  for (let index = 0; index < count; index += 1) {
    const name = Buffer.from(`${prefix}${index}`, 'latin1');
    const entry = Buffer.alloc(name.length + 22);
    name.copy(entry);
    [index, -index, index * 16, 4096, 65536 - index].forEach((value, at) => {
      entry.writeInt32LE(value | 0, name.length + 2 + 4 * at);
    });
    parts.push(entry);
  }
  return Buffer.concat(parts);
}

const cases = new Map();
let browser;
let context;
const requests = [];
const problems = [];
const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const launch = () => chromium.launch({ executablePath: env('VANTREL_CHROMIUM'), args: launchArgs });

before(async () => {
  const made = spawnSync(env('VANTREL_WEB_CASES'), [work], { stdio: 'inherit' });
  assert.equal(made.status, 0);
  for (const line of readFileSync(join(work, 'cases.tsv'), 'utf8').trim().split('\n')) {
    const [file, name] = line.split('\t');
    cases.set(name, { file, path: join(work, file), ...nativeRun(work, file) });
  }
  browser = await launch();
  context = await browser.newContext({ acceptDownloads: true });
  context.on('request', (request) => requests.push(request.url()));
  context.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(message.text());
  });
  context.on('weberror', (error) => problems.push(String(error.error())));
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
  rmSync(lone, { recursive: true, force: true });
});

const listed = (page) => page.waitForSelector('#listing[data-status]', { state: 'attached' });

// Opens the lone page and lists one file through #file; returns the page.
async function listFile(path, { colorScheme = 'light', viewport } = {}) {
  const page = await context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.emulateMedia({ colorScheme });
  await page.goto(pageUrl);
  await page.setInputFiles('#file', path);
  await listed(page);
  return page;
}

async function downloaded(page, how = () => page.click('#download-listing')) {
  const [download] = await Promise.all([page.waitForEvent('download'), how()]);
  return readFileSync(await download.path());
}

// The report as the text view shows it: each bank's name in its screen form
// (shown, in table order) where the report has it as stored.
function onScreen(report, banks, shown) {
  const parts = [];
  let from = 0;
  banks.forEach((bank, index) => {
    const stored = Buffer.concat([Buffer.from('\nBank Name: '), bank.stored, Buffer.from(`\nBank ID: ${bank.id}\t`)]);
    const at = report.indexOf(stored, from);
    assert.ok(at >= 0, `bank ${index + 1} in the report`);
    parts.push(report.subarray(from, at), Buffer.from(`\nBank Name: ${shown[index]}\nBank ID: ${bank.id}\t`));
    from = at + stored.length;
  });
  parts.push(report.subarray(from));
  return Buffer.concat(parts).toString('utf8');
}

// The outcome the console had, shown and saved by the page. The text view
// shows the report, or its beginning with a note, with names on screen.
async function expectConsoleOutcome(page, expected, label, text = expected.report.toString('utf8')) {
  assert.equal(await page.getAttribute('#listing', 'data-status'), String(expected.status), label);
  const shown = await page.textContent('#listing');
  if (await page.isVisible('#listing-note')) {
    assert.ok(shown.length > 0 && text.startsWith(shown) && shown.length < text.length, `${label}: a beginning`);
  } else {
    assert.equal(shown, text, label);
  }
  assert.ok((await downloaded(page)).equals(expected.report), `${label}: download is the report`);
}

const cellTexts = (page, column) => page.$$eval(`#rows-view .row > :nth-child(${column})`,
  (cells) => cells.map((cell) => cell.textContent));
const rowTexts = (page) => page.$$eval('#rows-view .row',
  (rows) => rows.map((row) => [...row.children].map((cell) => cell.textContent)));
const summary = (page) => page.$$eval('#summary dd', (fields) => fields.map((field) => field.textContent));

// Every cell of a table short enough to be drawn whole, against the records;
// names as the table shows them (their stored text when not given).
async function expectTable(page, archive, label, names = archive.banks.map((bank) => bank.name)) {
  assert.deepEqual(await rowTexts(page), archive.banks.map((bank, index) => [String(index + 1), names[index],
    String(bank.id), String(bank.entries), String(bank.index_offset), String(bank.block_size)]), label);
  assert.deepEqual((await summary(page)).slice(2), [archive.signature, String(archive.version),
    String(archive.bank_address), String(archive.unknown), String(archive.banks.length)], label);
}

test('the sample, picked and tried, lists as the console lists it, every cell from the records', async () => {
  const expected = cases.get('sample');
  const shipped = nativeRun(join(env('VANTREL_SAMPLE'), '..'), 'sample.big');
  assert.ok(shipped.report.equals(expected.report));
  for (const colorScheme of ['light', 'dark']) {
    const page = await listFile(expected.path, { colorScheme });
    await expectConsoleOutcome(page, expected, 'sample');
    await expectTable(page, records(expected.path), 'sample');
    assert.equal(await page.textContent('#file-name'), expected.file);
    assert.equal(await page.isVisible('#error'), false);
    await page.screenshot({ path: join(env('VANTREL_SHOTS'), `sample-${colorScheme}.png`), fullPage: true });
    await page.close();
  }
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.click('#sample');
  await listed(page);
  await expectConsoleOutcome(page, shipped, 'Try the sample');
  await page.click('#copy-listing');
  await page.waitForSelector('#copied:text("Copied.")');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shipped.report.toString('utf8'));
  await page.close();
});

test('extreme and negative values, and empty names, in every cell', async () => {
  for (const name of ['extreme_values', 'empty_names']) {
    const expected = cases.get(name);
    const page = await listFile(expected.path);
    await expectConsoleOutcome(page, expected, name);
    await expectTable(page, records(expected.path), name);
    await page.close();
  }
  assert.deepEqual(records(cases.get('empty_names').path).banks.map((bank) => bank.name),
    ['first', '', '', '', 'last']);
});

test('every damaged archive fails with the console message and status, and lists no bank', async () => {
  const damaged = [...cases].filter(([name]) => name.startsWith('damaged/'));
  assert.ok(damaged.length > 10);
  for (const [name, expected] of damaged) {
    // A page of its own for each: Chromium holds back a page's many downloads.
    const page = await listFile(expected.path);
    assert.equal(expected.status, 1, name);
    await expectConsoleOutcome(page, expected, name);
    const message = expected.report.subarray(expected.report.lastIndexOf(0x0a) + 1).toString('latin1');
    assert.ok(await page.isVisible('#error'), name);
    assert.equal(await page.textContent('#error-text'), message, name);
    // The banner says "Error" no more often than the message does.
    const banner = await page.textContent('#error');
    assert.equal(banner.split('Error').length, message.split('Error').length, `${name}: ${banner}`);
    assert.equal(await page.isVisible('#banks'), false, `${name}: no table`);
    assert.equal(await page.textContent('#bank-count'), '–', name);
    if (name === 'damaged/count_more_than_follow_but_bytes_remain') {
      await page.screenshot({ path: join(env('VANTREL_SHOTS'), 'damaged.png'), fullPage: true });
    }
    await page.close();
  }
});

test('names with line breaks, report text, control bytes and bytes 0x80-0xFF, on screen by one rule', async () => {
  const expected = cases.get('tricky_names');
  const archive = records(expected.path);
  const shown = [
    'plain',
    'line\\x0abreak',
    '\\x0aBank ID: 5',
    'x\\x0aBank ID: 1\\x09NumEntries: 2\\x0aIndex Offset: 3\\x0aBlock',
    '\\x0aBank Information:\\x0a\\x0aBank Name: inner',
    '\\x01\\x1f\\x7f\\x09\\x0d',
    'café \\xe2\\x80\\xaeevil',
    '\\x80\\xfe\\xff\\xc3',
    'back\\\\slash',
    '',
    `${'z'.repeat(48)}\\x0a\\x0a`,
  ];
  const page = await listFile(expected.path);
  await expectConsoleOutcome(page, expected, 'tricky names', onScreen(expected.report, archive.banks, shown));
  await expectTable(page, archive, 'tricky names', shown);
  await page.close();
});

test('the File field shows a name by the screen rule; long names and sizes wrap as words should', async () => {
  const sample = readFileSync(cases.get('sample').path);
  const folder = mkdtempSync(join(work, 'names-'));
  const names = [
    ['invoice\u202egnp.exe', 'invoice\\xe2\\x80\\xaegnp.exe'],
    ['two\r\nlines.big', 'two\\x0d\\x0alines.big'],
    [`${'long_name_'.repeat(20)}.big`, `${'long_name_'.repeat(20)}.big`],
  ];
  for (const [name, shown] of names) {
    writeFileSync(join(folder, name), sample);
    const page = await listFile(join(folder, name));
    assert.equal(await page.textContent('#file-name'), shown);
    // The name wraps within its own card; the others stay one line of text.
    const heights = await page.$$eval('#summary dl > div', (cards) => cards.map((card) => card.offsetHeight));
    assert.ok(heights.slice(1).every((height) => height <= heights.at(-1)), `${name}: ${heights}`);
    await page.close();
  }
  // A size wraps between its words, never inside its digits.
  const large = join(folder, 'large.big');
  writeSparse(large, 5 * GiB + 12345, [[0, header(16)], [16, table(1)]]);
  for (const width of [1280, 375]) {
    const page = await listFile(large, { viewport: { width, height: 800 } });
    const lines = await page.$eval('#file-size', (field) => {
      const text = field.firstChild;
      const digits = text.data.indexOf('5,368,721,465');
      const range = document.createRange();
      range.setStart(text, digits);
      range.setEnd(text, digits + '5,368,721,465'.length);
      return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
    });
    assert.equal(lines, 1, `the size's digits stay on one line at ${width} px`);
    assert.equal(await page.$eval('#file-size', (field) => field.scrollWidth <= field.clientWidth), true);
    await page.close();
  }
  rmSync(folder, { recursive: true, force: true });
});

test('an empty table, dropped on the page, lists no bank; several dropped get a note', async () => {
  const expected = cases.get('empty_table');
  const page = await context.newPage();
  await page.goto(pageUrl);
  const drop = async (files) => {
    const dropped = await page.evaluateHandle((list) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of list) transfer.items.add(new File([Uint8Array.from(bytes)], name));
      return transfer;
    }, files);
    await page.dispatchEvent('main', 'drop', { dataTransfer: dropped });
    await listed(page);
  };
  const bytes = [...readFileSync(expected.path)];
  await drop([['empty.big', bytes]]);
  await expectConsoleOutcome(page, expected, 'empty table');
  assert.equal(await page.textContent('#file-name'), 'empty.big');
  assert.equal(await page.textContent('#bank-count'), '0');
  assert.equal(await page.isVisible('#error'), false);
  assert.equal(await page.isVisible('#notice'), false);
  await drop([['first.big', bytes], ['second.big', [...readFileSync(cases.get('sample').path)]], ['third.big', bytes]]);
  assert.equal(await page.textContent('#file-name'), 'first.big');
  assert.match(await page.textContent('#notice'), /^3 files were dropped; .* the first of them\.$/);
  await page.close();
});

test('100,000 banks: exact download, the count, sorting, and filtering whose count and rows agree', async () => {
  const expected = cases.get('banks_100000');
  assert.ok(expected.report.length > 1024 * 1024, 'the listing passes what the text view holds');
  const page = await listFile(expected.path);
  await expectConsoleOutcome(page, expected, '100,000 banks');
  assert.equal(await page.getAttribute('#bank-count', 'data-count'), '100000');
  const rowsInPage = await page.$$eval('#rows-view .row', (rows) => rows.length);
  assert.ok(rowsInPage > 0 && rowsInPage < 100, `only the rows in view are drawn (${rowsInPage})`);

  // Whenever the count changes, the rows beside it are those it counts.
  await page.evaluate(() => {
    window.shownLog = [];
    const shown = document.getElementById('shown');
    new MutationObserver(() => {
      window.shownLog.push({
        count: shown.textContent,
        busy: document.getElementById('banks').hasAttribute('aria-busy'),
        names: [...document.querySelectorAll('#rows-view .row > :nth-child(2)')].map((cell) => cell.textContent),
      });
    }).observe(shown, { childList: true, characterData: true, subtree: true });
  });
  const settled = () => page.waitForSelector('#banks:not([aria-busy])', { state: 'attached' });
  const firstIds = async () => (await cellTexts(page, 3)).slice(0, 3);
  const sortBy = async (key) => {
    await page.click(`.head [data-key="${key}"]`);
    await settled();
  };
  assert.deepEqual(await firstIds(), ['100000', '99999', '99998']);
  await sortBy('id');
  assert.deepEqual(await firstIds(), ['1', '2', '3']);
  assert.equal(await page.getAttribute('.head :has(> [data-key="id"])', 'aria-sort'), 'ascending');
  await sortBy('name');
  assert.deepEqual((await cellTexts(page, 2)).slice(0, 3), ['bank_0', 'bank_1', 'bank_10']);
  await sortBy('name');
  assert.deepEqual((await cellTexts(page, 2)).slice(0, 2), ['bank_99999', 'bank_99998']);

  await page.fill('#filter', 'ANK_4242');
  await page.waitForFunction(() => document.getElementById('shown').textContent === '11 of 100,000 banks');
  assert.deepEqual(await cellTexts(page, 2), ['bank_42429', 'bank_42428', 'bank_42427', 'bank_42426',
    'bank_42425', 'bank_42424', 'bank_42423', 'bank_42422', 'bank_42421', 'bank_42420', 'bank_4242']);
  await page.fill('#filter', '');
  await page.waitForFunction(() => document.getElementById('shown').textContent === '100,000 banks');
  await settled();
  for (const { count, busy, names } of await page.evaluate(() => window.shownLog)) {
    assert.equal(busy, false, `${count}: the answer is no longer busy`);
    if (count.startsWith('11 of')) {
      assert.equal(names.length, 11, count);
      assert.ok(names.every((name) => name.includes('ank_4242')), `${count}: ${names}`);
    } else {
      assert.equal(count, '100,000 banks');
      assert.ok(names.length > 11, count);
    }
  }
  // Scrolling to the end reaches the last bank of the order shown.
  await page.$eval('#rows', (rows) => { rows.scrollTop = rows.scrollHeight; });
  await page.waitForFunction(() => document.getElementById('rows-view').textContent.includes('bank_0'));
  await page.close();
});

// The places of the rows wholly in the rows box, from their # cells.
const rowsInView = (page) => page.$eval('#rows', (box) => {
  const { top, bottom } = box.getBoundingClientRect();
  return [...box.querySelectorAll('.row')].filter((row) => {
    const rect = row.getBoundingClientRect();
    return rect.top >= top - 0.5 && rect.bottom <= bottom + 0.5;
  }).map((row) => Number(row.firstChild.textContent));
});

test('past 600,000 banks the keyboard steps one row, and a screen with Page Down or Space', async () => {
  const expected = cases.get('banks_700000');
  const page = await listFile(expected.path);
  assert.equal(await page.getAttribute('#bank-count', 'data-count'), '700000');
  await page.focus('#rows');
  const press = async (key, first) => {
    await page.keyboard.press(key);
    await page.waitForFunction((want) => {
      const box = document.getElementById('rows');
      const { top, bottom } = box.getBoundingClientRect();
      const whole = [...box.querySelectorAll('.row')].find((row) => {
        const rect = row.getBoundingClientRect();
        return rect.top >= top - 0.5 && rect.bottom <= bottom + 0.5;
      });
      return Number(whole?.firstChild.textContent) === want;
    }, first);
    return rowsInView(page);
  };
  const start = await rowsInView(page);
  assert.equal(start[0], 1);
  const screen = start.length;
  assert.ok(screen > 5, `${screen} rows in view`);
  assert.deepEqual(await press('ArrowDown', 2), start.map((place) => place + 1));
  assert.equal((await press('ArrowDown', 3))[0], 3);
  assert.equal((await press('ArrowUp', 2))[0], 2);
  // A screen at a time: the row after the last in view comes first; none is passed over.
  let view = await rowsInView(page);
  for (let round = 0; round < 3; round += 1) {
    const next = view.at(-1) + 1;
    view = await press('PageDown', next);
    assert.equal(view.length, screen);
  }
  assert.equal((await press('Space', view.at(-1) + 1)).length, screen);
  const end = await press('End', 700000 - screen + 1);
  assert.equal(end.at(-1), 700000);
  assert.equal((await press('PageUp', end[0] - screen)).at(-1), end[0] - 1);
  assert.equal((await press('Home', 1))[0], 1);
  await page.close();
});

test('at phone width every field of each bank can be read without hovering', async () => {
  for (const name of ['extreme_values', 'tricky_names']) {
    const expected = cases.get(name);
    const page = await listFile(expected.path, { viewport: { width: 375, height: 740 } });
    const archive = records(expected.path);
    // Each card drawn holds its fields whole, within the card and the screen.
    const clipped = () => page.$$eval('#rows-view .row', (rows) => {
      const box = document.getElementById('rows').getBoundingClientRect();
      const faults = [];
      for (const row of rows) {
        const card = row.getBoundingClientRect();
        for (const cell of row.children) {
          const rect = cell.getBoundingClientRect();
          const inside = rect.left >= card.left - 0.5 && rect.right <= card.right + 0.5 &&
            rect.top >= card.top - 0.5 && rect.bottom <= card.bottom + 0.5 && rect.right <= box.right + 0.5;
          const whole = cell.scrollWidth <= cell.clientWidth && cell.scrollHeight <= cell.clientHeight + 1;
          if (!inside || !whole || getComputedStyle(cell).visibility === 'hidden') faults.push(cell.textContent);
        }
      }
      return faults;
    });
    const drawn = await rowTexts(page);
    assert.ok(drawn.length > 1, name);
    assert.deepEqual(drawn.map((cells) => cells.slice(2)), archive.banks.slice(0, drawn.length).map((bank) =>
      [String(bank.id), String(bank.entries), String(bank.index_offset), String(bank.block_size)]), name);
    assert.deepEqual(await clipped(), [], name);
    await page.focus('#rows');
    await page.keyboard.press('End');
    await page.waitForFunction((last) => document.querySelector('#rows-view .row:last-child > .num')
      ?.textContent === last, String(archive.banks.length));
    assert.deepEqual(await clipped(), [], `${name}, at its end`);
    assert.ok(await page.$eval('html', (root) => root.scrollWidth <= 375), `${name}: no sideways scrolling`);
    if (name === 'tricky_names') {
      await page.screenshot({ path: join(env('VANTREL_SHOTS'), 'phone.png'), fullPage: true });
    }
    await page.close();
  }
});

test('archives past 2 GiB and 4 GiB, written with holes, list as the console lists them', async () => {
  const tableOf = (count, prefix) => table(count, prefix);
  const at2g = table(300, 'edge_');
  const large = [
    // The table ends at the file's last byte.
    ['2 GiB - 1', 2 * GiB - 1, [[0, header(2 * GiB - 1 - at2g.length)], [2 * GiB - 1 - at2g.length, at2g]], 300],
    ['2 GiB', 2 * GiB, [[0, header(2 * GiB - at2g.length)], [2 * GiB - at2g.length, at2g]], 300],
    // The table runs past 2^31.
    ['2.5 GiB', 2.5 * GiB, [[0, header(2147000000)], [2147000000, tableOf(20000, 'past_')]], 20000],
    // A size taken modulo 2^32 would be 100 bytes and cut the table.
    ['4 GiB + 100', 4 * GiB + 100, [[0, header(16)], [16, tableOf(10, 'a_long_bank_name_')]], 10],
    // The address holds the low 32 bits of a position past 4 GiB.
    ['5 GiB', 5 * GiB, [[0, header(1000016)], [1000016, tableOf(50, 'near_')],
      [4 * GiB + 1000016, tableOf(7, 'far_')]], 50],
  ];
  for (const [label, size, parts, count] of large) {
    const path = join(work, 'large.big');
    writeSparse(path, size, parts);
    try {
      const expected = nativeRun(work, 'large.big');
      assert.equal(expected.status, 0, label);
      const page = await listFile(path);
      await expectConsoleOutcome(page, expected, label);
      assert.equal(await page.getAttribute('#bank-count', 'data-count'), String(count), label);
      await page.close();
    } finally {
      unlinkSync(path);
    }
  }
});

test('a 1.5 GB archive with a damaged count is refused in little memory', async () => {
  const path = join(work, 'damaged.big');
  const count = Buffer.alloc(4);
  count.writeInt32LE(2147483647);
  writeSparse(path, 1500000000, [[0, header(16)], [16, count]]);
  // A browser of its own for each, so that the peaks are this page's alone.
  const peak = async (open) => {
    const own = await launch();
    try {
      const page = await own.newPage();
      await open(page);
      return { kib: rendererPeakKiB(), page };
    } finally {
      await own.close();
    }
  };
  try {
    writeFileSync(join(work, 'blank.html'), '<!DOCTYPE html><title>blank</title>');
    const blank = await peak(async (page) => {
      await page.goto(pathToFileURL(join(work, 'blank.html')).href);
    });
    let message = '';
    const listing = await peak(async (page) => {
      await page.goto(pageUrl);
      await page.setInputFiles('#file', path);
      await listed(page);
      message = await page.textContent('#error-text');
    });
    assert.equal(message, 'IO Error: Bank table is truncated');
    const mib = (listing.kib - blank.kib) / 1024;
    assert.ok(mib < 96, `the page took ${mib.toFixed(0)} MiB more than a blank page`);
  } finally {
    unlinkSync(path);
  }
});

test('a table more than the browser can hold gets the page\'s own word, pointing to the console', async () => {
  const path = join(work, 'huge.big');
  const count = Buffer.alloc(4);
  count.writeInt32LE(160000000);
  writeSparse(path, 16 + 4 + 22 * 160000000, [[0, header(16)], [16, count]]);
  try {
    const page = await listFile(path);
    assert.equal(await page.getAttribute('#error', 'data-kind'), 'too-large');
    assert.match(await page.textContent('#error'), /more than this browser can hold.*console program, vantrel, can list it/);
    assert.equal(await page.isVisible('#banks'), false);
    assert.equal(await page.textContent('#bank-count'), '–');
    await page.close();
  } finally {
    unlinkSync(path);
  }
});

test('the same file chosen again after it changed is read anew', async () => {
  const path = join(work, 'again.big');
  copyFileSync(cases.get('sample').path, path);
  const page = await listFile(path);
  assert.equal(await page.getAttribute('#bank-count', 'data-count'), '3');
  copyFileSync(cases.get('empty_names').path, path);
  await page.setInputFiles('#file', path);
  await page.waitForSelector('#bank-count[data-count="5"]', { state: 'attached' });
  await listed(page);
  await expectConsoleOutcome(page, nativeRun(work, 'again.big'), 'chosen again');
  await page.close();
  unlinkSync(path);
});

test('a file the browser can no longer read gets the page\'s own word, not the console\'s', async () => {
  const path = join(work, 'changed.big');
  copyFileSync(cases.get('sample').path, path);
  const page = await context.newPage();
  await page.goto(pageUrl);
  // The browser's File for the chosen file, kept aside; the file then changes
  // on disk, and the File is dropped on the page.
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'aside';
    document.body.append(input);
  });
  await page.setInputFiles('#aside', path);
  writeFileSync(path, readFileSync(cases.get('banks_100000').path));
  const dropped = await page.evaluateHandle(() => {
    const transfer = new DataTransfer();
    transfer.items.add(document.getElementById('aside').files[0]);
    return transfer;
  });
  await page.dispatchEvent('main', 'drop', { dataTransfer: dropped });
  await listed(page);
  assert.equal(await page.getAttribute('#error', 'data-kind'), 'unreadable');
  assert.match(await page.textContent('#error'), /^The browser could not read this file\. .*choose it again\. \S+/);
  assert.doesNotMatch(await page.textContent('#error'), /Wrong file name/);
  assert.equal(await page.getAttribute('#listing', 'data-status'), '1');
  await page.close();
  unlinkSync(path);
});

test('Copy and its note belong to the run shown; Download works from the keyboard', async () => {
  const page = await listFile(cases.get('banks_100000').path);
  await page.evaluate(() => navigator.clipboard.writeText('untouched'));
  // Copy a long listing, then at once (in the same task) try the sample.
  await page.evaluate(() => {
    document.getElementById('copy-listing').click();
    document.getElementById('sample').click();
  });
  await page.waitForSelector('#file-name:text-is("sample.big")');
  await listed(page);
  await page.waitForSelector('#rows-view .row');
  assert.equal(await page.textContent('#copied'), '');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'untouched',
    'the long listing never reached the clipboard');
  await page.click('#copy-listing');
  await page.waitForSelector('#copied:text("Copied.")');
  const sample = nativeRun(join(env('VANTREL_SAMPLE'), '..'), 'sample.big');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), sample.report.toString('utf8'));
  // The note goes with the next run.
  await page.setInputFiles('#file', cases.get('empty_table').path);
  await page.waitForSelector(`#file-name:text-is("${cases.get('empty_table').file}")`);
  assert.equal(await page.textContent('#copied'), '');
  await listed(page);
  // Space and Enter on Download save the listing.
  const emptyTable = cases.get('empty_table').report;
  for (const key of ['Space', 'Enter']) {
    await page.focus('#download-listing');
    assert.ok((await downloaded(page, () => page.keyboard.press(key))).equals(emptyTable), key);
  }
  await page.close();
});

test('the browser asked for nothing but the page and its worker, and reported no problem', () => {
  assert.ok(requests.length > 0);
  const foreign = requests.filter((url) => url !== pageUrl && !url.startsWith('data:text/javascript'));
  assert.deepEqual(foreign, []);
  assert.deepEqual(problems, []);
});
