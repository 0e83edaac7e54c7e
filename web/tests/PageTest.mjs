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
import {
  bankTable, countOnly, emptyTableSize, header, writeSparse,
} from '../../tests/support/ArchiveBuilder.mjs';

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

// A table of banks with these names (strings as Latin-1 bytes) and, for
// the bank at each place, these five fields.
const tableOf = (names, fields = (index) => [index, -index, index * 16, 4096, 65536 - index]) =>
  bankTable(names, fields);
const table = (count, prefix = 'bank_') => tableOf(Array.from({ length: count }, (_, index) => `${prefix}${index}`));

// An archive file in the work folder: the header, then the table.
function writeArchive(file, bytes) {
  const path = join(work, file);
  writeFileSync(path, Buffer.concat([header(16), bytes]));
  return path;
}

// An archive file of `count` banks with empty names and every field 0,
// written with a hole where the table is.
function writeEmptyBanks(file, count) {
  const path = join(work, file);
  writeSparse(path, emptyTableSize(count), countOnly(count));
  return path;
}

// axe-core, at the version the lock file pins, run inside the page.
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const cases = new Map();
let browser;
let context;
const requests = [];
const problems = [];
const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const launch = () => chromium.launch({ executablePath: env('VANTREL_CHROMIUM'), args: launchArgs });

before(async () => {
  const made = spawnSync(env('VANTREL_CORPUS'), [work], { stdio: 'inherit' });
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

// axe finds nothing to fault in the page as it stands.
async function expectAccessible(page, label) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  assert.deepEqual(violations.map((found) => `${found.id}: ${found.nodes.map((node) => node.target).join(', ')}`),
    [], label);
}

// Numbers as the page shows them: a comma between thousands.
const grouped = (value) => value.toLocaleString('en-US');
// A bank's five fields as the table shows them.
const fieldTexts = (bank) => [bank.id, bank.entries, bank.index_offset, bank.index_size, bank.block_size].map(grouped);

const cellTexts = (page, column) => page.$$eval(`#rows-view .row > :nth-child(${column})`,
  (cells) => cells.map((cell) => cell.textContent));
const rowTexts = (page) => page.$$eval('#rows-view .row',
  (rows) => rows.map((row) => [...row.children].map((cell) => cell.textContent)));
const summary = (page) => page.$$eval('#summary dd', (fields) => fields.map((field) => field.textContent));

// Every cell of a table short enough to be drawn whole, against the records;
// names as the table shows them (their stored text when not given).
async function expectTable(page, archive, label, names = archive.banks.map((bank) => bank.name)) {
  assert.deepEqual(await rowTexts(page), archive.banks.map((bank, index) => [grouped(index + 1), names[index],
    ...fieldTexts(bank)]), label);
  assert.deepEqual((await summary(page)).slice(2), [archive.signature, grouped(archive.version),
    grouped(archive.bank_address), grouped(archive.unknown), grouped(archive.banks.length)], label);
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
    await expectAccessible(page, `sample, ${colorScheme}`);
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
    // After the console's words, one plain sentence of what the page checked.
    const checked = await page.textContent('#error-detail');
    assert.match(checked, /^ The page checked that [^.]+\.$/, name);
    if (message === 'Error: Wrong File Type!') assert.match(checked, /starts with the letters BIGB/, name);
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

test('an empty table, dropped on the page, lists no bank; several dropped list as archives', async () => {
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
  const dropped = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const [name, content] of list) transfer.items.add(new File([Uint8Array.from(content)], name));
    return transfer;
  }, [['first.big', bytes], ['second.big', [...readFileSync(cases.get('sample').path)]], ['third.big', bytes]]);
  await page.dispatchEvent('main', 'drop', { dataTransfer: dropped });
  await page.waitForSelector('#archives', { state: 'visible' });
  assert.deepEqual(await page.$$eval('#archive-list tbody tr', (rows) => rows.map((row) => row.cells[0].textContent)),
    ['first.big', 'second.big', 'third.big']);
  assert.equal(await page.isVisible('#summary'), false);
  await page.close();
});

test('several files or a folder list as archives, one search finds banks in all, and each lists as one does', async () => {
  const folder = mkdtempSync(join(work, 'folder-'));
  const files = {
    'a_sample.big': readFileSync(cases.get('sample').path),
    'b_picture.png': Buffer.from('\x89PNG\r\n\x1a\n0123456789abcdef', 'latin1'),
    'c_music.big': Buffer.concat([header(16), tableOf(['intro', Buffer.from('ñandú', 'utf8').toString('latin1'), 'outro'])]),
    'd_short.big': Buffer.from('BIGB'),
    'e_truncated.big': readFileSync(cases.get('damaged/count_more_than_follow_but_bytes_remain').path),
    'f_voices.big': Buffer.concat([header(16), tableOf(['NANDU_take', Buffer.from('ÑANDÚ', 'utf8').toString('latin1')])]),
  };
  const paths = Object.entries(files).map(([name, bytes]) => {
    writeFileSync(join(folder, name), bytes);
    return join(folder, name);
  });
  // What vantrel-list --json holds for the same files, a line each.
  const json = spawnSync(env('VANTREL_LIST'), ['--json', '--', ...paths], { maxBuffer: 1 << 30 });
  const lines = json.stdout.toString('utf8').trim().split('\n').map((line) => JSON.parse(line));
  for (const how of ['#file', '#folder']) {
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.setInputFiles(how, how === '#file' ? paths : folder);
    await page.waitForSelector('#archives', { state: 'visible' });
    const rows = await page.$$eval('#archive-list tbody tr', (all) => all.map((row) => [...row.cells].map((cell) => cell.textContent)));
    const prefix = how === '#file' ? '' : `${folder.split('/').at(-1)}/`;
    assert.deepEqual(rows, lines.map((line, at) => {
      const name = `${prefix}${Object.keys(files)[at]}`;
      if (line.error === undefined) {
        return [name, line.signature, grouped(line.version), grouped(line.bank_address), grouped(line.bank_count)];
      }
      const header = line.signature === undefined ? ''
        : `${line.signature}, version ${grouped(line.version)}, bank address ${grouped(line.bank_address)}: `;
      return [name, `${header}${line.error} (${line.code})`];
    }), how);
    assert.equal(await page.textContent('#archives-shown'), '6 archives, 8 banks; 3 could not be listed');
    // The names and summaries the page holds, against the JSON's bytes.
    const held = Number(await page.getAttribute('#archives', 'data-held'));
    assert.ok(held > 0 && held <= 2 * json.stdout.length, `${held} bytes held for ${json.stdout.length} of JSON`);

    await page.fill('#find', 'ñandú');
    await page.waitForSelector('#found-more:text("2 banks found in 2 archives.")');
    const found = await page.$$eval('#found-list tbody tr', (all) => all.map((row) => [...row.cells].map((cell) => cell.textContent)));
    assert.deepEqual(found, [[`${prefix}c_music.big`, '2', 'ñandú'], [`${prefix}f_voices.big`, '2', 'ÑANDÚ']]);
    await page.fill('#find', 'zzz');
    await page.waitForSelector('#found-more:text("No bank\'s name holds “zzz”.")');
    assert.equal(await page.isVisible('#found'), false);
    await expectAccessible(page, `archives by ${how}`);

    // Choosing an archive lists it as a single file is listed.
    await page.click(`#archive-list button:text-is("${prefix}a_sample.big")`);
    await listed(page);
    await expectConsoleOutcome(page, cases.get('sample'), `${how}: the sample from the list`);
    assert.equal(await page.getAttribute('#archive-list tbody tr:first-child', 'aria-current'), 'true');
    // A bank found lists its archive, filtered as the search was.
    await page.fill('#find', 'NANDU');
    await page.waitForSelector('#found-more:text("1 bank found in 1 archive.")');
    await page.click(`#found-list button:text-is("${prefix}f_voices.big")`);
    await page.waitForSelector('#shown:text-is("1 of 2 banks")');
    assert.deepEqual(await cellTexts(page, 2), ['NANDU_take']);
    await page.click(`#archive-list button:text-is("${prefix}b_picture.png")`);
    await page.waitForSelector('#error-text:text-is("Error: Wrong File Type!")');
    assert.equal(await page.isVisible('#archives'), true, 'the list stays');
    await page.close();
  }
  rmSync(folder, { recursive: true, force: true });
});

test('Download JSON and Download CSV save what vantrel-list --json and --csv print for the file, named as the page knows it', async () => {
  const chosen = [...cases].filter(([name]) => ['sample', 'tricky_names', 'extreme_values', 'empty_table',
    'empty_names'].includes(name) || name.startsWith('damaged/'));
  for (const [name, expected] of chosen) {
    const page = await listFile(expected.path);
    const file = expected.path.split('/').at(-1);
    for (const form of ['json', 'csv']) {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#download-${form}`)]);
      assert.equal(download.suggestedFilename(), `${file}.${form}`, name);
      const run = spawnSync(env('VANTREL_LIST'), [`--${form}`, '--', file], { cwd: join(expected.path, '..') });
      assert.ok(readFileSync(await download.path()).equals(run.stdout), `${name} ${form}: ${run.stdout}`);
    }
    await page.close();
  }
});

// The detail view's bytes as it shows them: each line's offset in the file
// and its bytes, read back from the hex; and its parts' rows.
const detailShown = (page) => page.evaluate(() => ({
  lines: [...document.querySelectorAll('#detail-bytes .line')].map((line) => [Number(line.dataset.offset),
    line.querySelector('.hex').textContent.trim().split(' ').map((byte) => parseInt(byte, 16))]),
  tail: document.querySelectorAll('#detail-bytes .hex .part-tail').length,
  skipped: [...document.querySelectorAll('#detail-bytes .hex .part-skip')].map((byte) => byte.textContent),
  gaps: document.querySelectorAll('#detail-bytes .gap').length,
  parts: [...document.querySelectorAll('#detail-fields tbody tr')].map((row) =>
    [...row.cells].map((cell) => cell.textContent)),
}));

test('a row opens its entry\'s bytes where they stand in the file, each field decoded beside them', async () => {
  const names = ['short', '', 'n'.repeat(50), 'L'.repeat(70), 'x'.repeat(5000), 'caf\xe9\x01=tab'];
  const fields = (index) => [1000 * index - 3, 0 - index, index * 16, 0x12345678, -2147483648 + index];
  const path = writeArchive('detail.big', tableOf(names, fields));
  const file = readFileSync(path);
  // Each entry right after the one before, from the count's end.
  const offsets = names.map((_, index) => 20 + names.slice(0, index).reduce((sum, name) => sum + name.length + 22, 0));
  for (const width of [320, 1440]) {
    const page = await listFile(path, { viewport: { width, height: 900 } });
    for (const [index, name] of names.entries()) {
      // A click opens a row; Enter on the current row, moved by the keys, does too.
      if (index % 2 === 0) {
        await page.click(`#rows-view .row:nth-child(${index + 1}) > :first-child`);
      } else {
        await page.focus('#rows');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('Enter');
      }
      await page.waitForSelector('#detail[open]');
      await page.waitForFunction((at) => document.querySelector('#detail-bytes .line')?.dataset.offset === String(at),
        offsets[index]);
      const shown = await detailShown(page);
      const size = name.length + 22;
      for (const [at, bytes] of shown.lines) {
        assert.ok(at >= offsets[index] && at + bytes.length <= offsets[index] + size, `${width} px, bank ${index}: ${at}`);
        assert.deepEqual(bytes, [...file.subarray(at, at + bytes.length)], `${width} px, bank ${index} at ${at}`);
      }
      const bytesShown = shown.lines.reduce((sum, [, bytes]) => sum + bytes.length, 0);
      assert.equal(shown.gaps, name.length > 4000 ? 1 : 0, `bank ${index}`);
      if (shown.gaps === 0) assert.equal(bytesShown, size, `bank ${index}: the whole entry`);
      assert.equal(shown.lines.at(-1)[0] + shown.lines.at(-1)[1].length, offsets[index] + size, 'up to its end');
      if (name.length <= 4000) assert.equal(shown.tail, Math.max(name.length - 50, 0), `bank ${index}: the tail`);
      assert.deepEqual(shown.skipped, [file[offsets[index] + name.length + 1].toString(16).padStart(2, '0')]);
      // Each field at its offset, its four bytes, and its value.
      const fieldRows = shown.parts.slice(-5);
      fields(index).forEach((value, at) => {
        const where = offsets[index] + name.length + 2 + 4 * at;
        const [offset, bytes, , decoded] = fieldRows[at];
        assert.equal(offset, `${grouped(where)} (0x${where.toString(16)})`, `bank ${index} field ${at}`);
        assert.equal(bytes, [...file.subarray(where, where + 4)].map((byte) => byte.toString(16).padStart(2, '0')).join(' '));
        assert.equal(decoded, grouped(value));
      });
      assert.deepEqual(shown.parts.map((row) => row[2]), ['Name', ...(name.length > 50 ? ['Name, dropped'] : []),
        'End of the name', 'Skipped', 'ID', 'Entries', 'Index offset', 'Index size', 'Block size'], `bank ${index}`);
      if (index === 3) {
        await expectAccessible(page, `${width} px: the detail view`);
        await page.screenshot({ path: join(env('VANTREL_SHOTS'), `detail-${width}.png`) });
        await page.$eval('#detail-bytes', (bytes) => bytes.scrollIntoView({ block: 'end' }));
        await page.screenshot({ path: join(env('VANTREL_SHOTS'), `detail-${width}-bytes.png`) });
      }
      assert.equal(await page.evaluate(() => document.activeElement.id), 'detail-close');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#detail:not([open])', { state: 'attached' });
      assert.equal(await page.evaluate(() => document.activeElement.id), 'rows', 'the rows have focus again');
      assert.equal(await page.getAttribute(`#rows-view .row:nth-child(${index + 1})`, 'aria-current'), 'true');
    }
    await page.close();
  }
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
  // Whenever a heading's sort state changes, the rows beside it are in that order.
  await page.evaluate(() => {
    window.shownLog = [];
    const fromText = (text) => Number(text.replaceAll(',', ''));
    window.sortLog = [];
    const shown = document.getElementById('shown');
    const column = (at) => [...document.querySelectorAll(`#rows-view .row > :nth-child(${at})`)]
      .map((cell) => cell.textContent);
    new MutationObserver(() => {
      window.shownLog.push({
        count: shown.textContent,
        busy: document.getElementById('banks').hasAttribute('aria-busy'),
        names: column(2),
      });
    }).observe(shown, { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => {
      const sorted = document.querySelector('.head [aria-sort]:not([aria-sort="none"])');
      window.sortLog.push({ key: sorted.firstElementChild.dataset.key, how: sorted.getAttribute('aria-sort'),
        numbers: column(1).map(fromText), names: column(2), ids: column(3).map(fromText) });
    }).observe(document.querySelector('.head'), { attributes: true, attributeFilter: ['aria-sort'], subtree: true });
  });
  const settled = () => page.waitForSelector('#banks:not([aria-busy])', { state: 'attached' });
  const firstIds = async () => (await cellTexts(page, 3)).slice(0, 3);
  const sortBy = async (key) => {
    await page.click(`.head [data-key="${key}"]`);
    await settled();
  };
  assert.deepEqual(await firstIds(), ['100,000', '99,999', '99,998']);
  await sortBy('id');
  assert.deepEqual(await firstIds(), ['1', '2', '3']);
  assert.equal(await page.getAttribute('.head :has(> [data-key="id"])', 'aria-sort'), 'ascending');
  await sortBy('name');
  assert.deepEqual((await cellTexts(page, 2)).slice(0, 3), ['bank_0', 'bank_1', 'bank_10']);
  await sortBy('name');
  assert.deepEqual((await cellTexts(page, 2)).slice(0, 2), ['bank_99999', 'bank_99998']);
  const inOrder = (values, before) => values.every((value, at) => at === 0 || before(values[at - 1], value));
  const sortLog = await page.evaluate(() => window.sortLog);
  assert.deepEqual(sortLog.map(({ key, how }) => `${key} ${how}`),
    ['id ascending', 'name ascending', 'name descending']);
  for (const { key, how, numbers, names, ids } of sortLog) {
    assert.ok(names.length > 10, `${key} ${how}: rows drawn`);
    const sorted = {
      'id ascending': inOrder(ids, (a, b) => a < b),
      'name ascending': inOrder(names, (a, b) => a < b),
      'name descending': inOrder(names, (a, b) => a > b),
    }[`${key} ${how}`];
    assert.ok(sorted, `${key} ${how}: ${numbers.slice(0, 5)}`);
  }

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
  }).map((row) => Number(row.firstChild.textContent.replaceAll(',', '')));
});

test('past 600,000 banks the arrow keys move the current row, the view with it, and Page Down or Space a screen; Copy row', async () => {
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
      return Number(whole?.firstChild.textContent.replaceAll(',', '')) === want;
    }, first);
    return rowsInView(page);
  };
  const current = () => page.$eval('#rows-view .row[aria-current="true"]',
    (row) => Number(row.firstChild.textContent.replaceAll(',', '')));
  const start = await rowsInView(page);
  assert.equal(start[0], 1);
  const screen = start.length;
  assert.ok(screen > 5, `${screen} rows in view`);
  // The arrow keys move the current row; the view follows once it would
  // leave the view, a row at a time.
  assert.equal(await current(), 1);
  for (let place = 2; place <= screen; place += 1) {
    assert.deepEqual(await press('ArrowDown', 1), start, `row ${place} current, the view still`);
    assert.equal(await current(), place);
  }
  assert.deepEqual(await press('ArrowDown', 2), start.map((place) => place + 1));
  assert.equal(await current(), screen + 1);
  assert.equal((await press('ArrowDown', 3))[0], 3);
  assert.equal((await press('ArrowUp', 3))[0], 3);
  assert.equal(await current(), screen + 1);
  for (let place = screen; place > 2; place -= 1) await press('ArrowUp', 3);
  assert.equal((await press('ArrowUp', 2))[0], 2);
  assert.equal(await current(), 2);
  // A screen at a time: the row after the last in view comes first; none is passed over.
  let view = await rowsInView(page);
  for (let round = 0; round < 3; round += 1) {
    const next = view.at(-1) + 1;
    view = await press('PageDown', next);
    assert.equal(view.length, screen);
  }
  view = await press('Space', view.at(-1) + 1);
  assert.equal(view.length, screen);
  assert.equal(await current(), view[0], 'a screen down makes its first row current');
  const end = await press('End', 700000 - screen + 1);
  assert.equal(end.at(-1), 700000);
  assert.equal(await current(), 700000);
  assert.equal((await press('PageUp', end[0] - screen)).at(-1), end[0] - 1);
  assert.equal((await press('Home', 1))[0], 1);
  assert.equal(await current(), 1);
  // Copy row, and Ctrl+C in the rows, take the current row as the table shows it.
  await press('ArrowDown', 1);
  await page.click('#copy-row');
  await page.waitForSelector('#shown:text("copied")');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
    `${(await rowTexts(page))[1].join('\t')}\n`);
  await page.focus('#rows');
  await press('ArrowDown', 1);
  await page.keyboard.press('Control+c');
  await page.waitForFunction(async () => (await navigator.clipboard.readText()).startsWith('3\t'));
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
      fieldTexts(bank)), name);
    assert.deepEqual(await clipped(), [], name);
    await page.focus('#rows');
    await page.keyboard.press('End');
    await page.waitForFunction((last) => document.querySelector('#rows-view .row:last-child > .num')
      ?.textContent === last, grouped(archive.banks.length));
    assert.deepEqual(await clipped(), [], `${name}, at its end`);
    assert.ok(await page.$eval('html', (root) => root.scrollWidth <= 375), `${name}: no sideways scrolling`);
    if (name === 'tricky_names') {
      await page.screenshot({ path: join(env('VANTREL_SHOTS'), 'phone.png'), fullPage: true });
    }
    await page.close();
  }
});

// One bank named by 50 ESC bytes, shown as 200 characters, among 1,000
// short names; the first two banks hold the widest values of every field.
function oneLongName() {
  const names = Array.from({ length: 1001 }, (_, index) => `sound/bank_${index}`);
  names[2] = '\x1b'.repeat(50);
  const fields = (index) => (index < 2 ? Array(5).fill(index === 0 ? -2147483648 : 2147483647)
    : [index, index % 300, index * 32, 4096, 65536]);
  return writeArchive('one_long_name.big', tableOf(names, fields));
}

test('at every width every column stands inside the table, every cell whole, each card as tall as its own', async () => {
  const path = oneLongName();
  const cardWidth = 800; // up to this width each bank is a card
  for (const width of [320, 390, 700, 850, 1024, 1280]) {
    for (const colorScheme of ['light', 'dark']) {
      const label = `${width} px, ${colorScheme}`;
      const page = await listFile(path, { colorScheme, viewport: { width, height: 800 } });
      assert.equal(await page.getAttribute('#bank-count', 'data-count'), '1001', label);
      const faults = await page.evaluate((cards) => {
        const found = [];
        const grid = document.getElementById('table').getBoundingClientRect();
        const head = [...document.querySelectorAll('.head > *')];
        const rows = [...document.querySelectorAll('#rows-view .row')];
        const whole = (element) => element.scrollWidth <= element.clientWidth &&
          element.scrollHeight <= element.clientHeight + 1;
        for (const element of [...head, ...head.map((cell) => cell.firstElementChild), ...rows.flatMap((row) => [...row.children])]) {
          const rect = element.getBoundingClientRect();
          if (rect.left < grid.left - 0.5 || rect.right > grid.right + 0.5) found.push(`outside: ${element.textContent}`);
          if (!whole(element)) found.push(`cut: ${element.textContent}`);
        }
        if (document.documentElement.scrollWidth > window.innerWidth) found.push('the page scrolls sideways');
        // An escape is never broken across two lines.
        for (const escape of document.querySelectorAll('#rows-view .esc')) {
          if (escape.getClientRects().length !== 1 || escape.getBoundingClientRect().height > 24) {
            found.push(`split: ${escape.textContent}`);
          }
        }
        if (!cards) {
          // Each heading stands over its column.
          for (const row of rows) {
            [...row.children].forEach((cell, at) => {
              const over = head[at].getBoundingClientRect();
              const rect = cell.getBoundingClientRect();
              if (Math.abs(over.left - rect.left) > 0.5 || Math.abs(over.right - rect.right) > 0.5) {
                found.push(`column ${at + 1} is not under its heading`);
              }
            });
          }
        }
        // A row or card ends where the text of its cells does, less its own
        // padding and its cells', and half a line's leading above and below.
        const vertical = (style) => parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
        const heights = rows.map((row) => {
          const text = [...row.children].map((cell) => {
            const range = document.createRange();
            range.selectNodeContents(cell);
            return range.getBoundingClientRect();
          });
          const content = Math.max(...text.map((rect) => rect.bottom)) - Math.min(...text.map((rect) => rect.top));
          const style = getComputedStyle(row);
          const room = row.getBoundingClientRect().height - vertical(style) - parseFloat(style.borderBottomWidth) -
            vertical(getComputedStyle(row.firstChild));
          if (Math.abs(room - content) > 2) found.push(`row ${row.firstChild.textContent}: ${room} px for ${content} px`);
          return row.getBoundingClientRect().height;
        });
        return { found, heights, names: rows.map((row) => row.children[1].textContent) };
      }, width <= cardWidth);
      assert.deepEqual(faults.found, [], label);
      assert.equal(faults.names[2], '\\x1b'.repeat(50), `${label}: the long name whole`);
      // The long name makes its own row taller, and no other.
      assert.ok(faults.heights.every((height, at) => at === 2 || height < faults.heights[2]),
        `${label}: ${faults.heights}`);
      if (width > cardWidth) assert.ok(faults.heights.every((height, at) => at === 2 || height === 28), label);
      await expectAccessible(page, label);
      await page.locator('#banks').scrollIntoViewIfNeeded();
      await page.screenshot({ path: join(env('VANTREL_SHOTS'), `layout-${width}-${colorScheme}.png`) });
      await page.close();
    }
  }
  unlinkSync(path);
});

// Logs what the table shows at each frame the page paints.
const logFrames = (page) => page.evaluate(() => {
  window.frameLog = [];
  const frame = () => {
    if (!document.getElementById('banks').hidden) {
      const box = document.getElementById('rows').getBoundingClientRect();
      const rows = [...document.querySelectorAll('#rows-view .row')].map((row) => row.getBoundingClientRect())
        .filter((rect) => rect.bottom > box.top && rect.top < box.bottom);
      window.frameLog.push({
        shown: document.getElementById('shown').textContent,
        table: !document.getElementById('table').hidden,
        note: document.getElementById('no-rows').hidden ? null : document.getElementById('no-rows').textContent,
        // The rows drawn fill the rows' box from its top to its bottom.
        filled: rows.length > 0 && rows[0].top <= box.top + 0.5 && rows.at(-1).bottom >= box.bottom - 0.5,
      });
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
});

test('between two archives no frame shows a table half drawn; one bank is "1 bank", none is a note', async () => {
  const files = {
    one: writeArchive('one.big', table(1)), fifty: writeArchive('fifty.big', table(50)),
    none: cases.get('empty_table').path,
  };
  const page = await context.newPage();
  await page.goto(pageUrl);
  await logFrames(page);
  for (const [name, shown] of [['one', '1 bank'], ['fifty', '50 banks'], ['none', '0 banks'], ['fifty', '50 banks'],
    ['one', '1 bank']]) {
    await page.setInputFiles('#file', files[name]);
    await listed(page);
    assert.equal(await page.textContent('#shown'), shown, name);
    assert.equal(await page.textContent('#announce'), shown, `${name}: the live region says it`);
  }
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const frames = await page.evaluate(() => window.frameLog);
  assert.ok(frames.length > 4);
  for (const frame of frames) {
    if (frame.shown === '0 banks') {
      assert.deepEqual(frame, { ...frame, table: false, note: 'This archive has no banks: its bank table is empty.' });
    } else {
      assert.deepEqual(frame, { ...frame, table: true, note: null, filled: true });
    }
  }
  // A filter that no name matches gets a note, not an empty table.
  await page.fill('#filter', 'x');
  await page.waitForSelector('#no-rows:text("No bank\'s name holds “x”.")');
  assert.equal(await page.textContent('#shown'), '0 of 1 bank');
  assert.equal(await page.isVisible('#table'), false);
  await page.close();
  unlinkSync(files.one);
  unlinkSync(files.fifty);
});

test('a sort by name folds A-Z as the filter does, with the bytes breaking ties; ties keep table order', async () => {
  const names = ['beta', 'Alpha', 'alpha', 'BETA', '_under', 'Gamma', 'alpha'];
  const path = writeArchive('mixed_case.big', tableOf(names));
  const page = await listFile(path);
  const sorted = async (click, aria) => {
    await page.click(click);
    await page.waitForSelector(`.head [aria-sort="${aria}"] > [data-key="name"]`);
    return (await rowTexts(page)).map((cells) => `${cells[0]} ${cells[1]}`);
  };
  assert.deepEqual(await sorted('[data-key="name"]', 'ascending'),
    ['5 _under', '2 Alpha', '3 alpha', '7 alpha', '4 BETA', '1 beta', '6 Gamma']);
  assert.deepEqual(await sorted('[data-key="name"]', 'descending'),
    ['6 Gamma', '1 beta', '4 BETA', '3 alpha', '7 alpha', '2 Alpha', '5 _under']);
  await page.fill('#filter', 'ALPHA');
  await page.waitForSelector('#shown:text("3 of 7 banks")');
  assert.deepEqual(await cellTexts(page, 2), ['alpha', 'alpha', 'Alpha']);
  await page.close();
  unlinkSync(path);
});

test('the filter and the name sort fold case in every script; Index size sorts as the other fields do', async () => {
  const names = ['ñandú', 'ÑANDÚ', 'Straße', 'STRASSE', 'ΣΊΣΥΦΟΣ', 'σίσυφος', 'Ⱥtlas', 'ⱥtlas', 'plain'];
  const sizes = [30, 10, 20, 90, 50, 70, 60, 80, 40];
  const path = writeArchive('scripts.big', tableOf(names.map((name) => Buffer.from(name, 'utf8').toString('latin1')),
    (index) => [index, index, index, sizes[index], index]));
  const page = await listFile(path);
  const expectShown = async (filter, wanted) => {
    await page.fill('#filter', filter);
    await page.waitForSelector(`#shown:text-is("${wanted.length} of 9 banks")`);
    await page.waitForFunction((names) => JSON.stringify([...document.querySelectorAll('#rows-view .name')]
      .map((cell) => cell.textContent)) === JSON.stringify(names), wanted, { timeout: 5000 })
      .catch(() => {});
    assert.deepEqual(await cellTexts(page, 2), wanted, filter);
  };
  await expectShown('ÑANDÚ', ['ñandú', 'ÑANDÚ']);
  await expectShown('ñandú', ['ñandú', 'ÑANDÚ']);
  await expectShown('ⱥTLAS', ['Ⱥtlas', 'ⱥtlas']);
  // Final sigma folds as sigma does; ß is one letter of its own (simple folding).
  await expectShown('σίσυφοσ', ['ΣΊΣΥΦΟΣ', 'σίσυφος']);
  await expectShown('straße', ['Straße']);
  await page.fill('#filter', '');
  await page.waitForSelector('#shown:text-is("9 banks")');
  const sorted = async (key, aria) => {
    await page.click(`.head [data-key="${key}"]`);
    await page.waitForSelector(`.head [aria-sort="${aria}"] > [data-key="${key}"]`);
    await page.waitForSelector('#banks:not([aria-busy])', { state: 'attached' });
    return (await rowTexts(page)).map((cells) => cells[0]);
  };
  // Names that fold alike stand together, in the order of their bytes.
  assert.deepEqual((await sorted('name', 'ascending')).map((place) => names[place - 1]),
    ['plain', 'STRASSE', 'Straße', 'ÑANDÚ', 'ñandú', 'ΣΊΣΥΦΟΣ', 'σίσυφος', 'Ⱥtlas', 'ⱥtlas']);
  const bySize = [...sizes.keys()].sort((a, b) => sizes[a] - sizes[b]).map((index) => grouped(index + 1));
  assert.deepEqual(await sorted('indexSize', 'ascending'), bySize);
  assert.deepEqual(await sorted('indexSize', 'descending'), [...bySize].reverse());
  assert.deepEqual((await rowTexts(page)).map((cells) => cells[5]), [...sizes].sort((a, b) => b - a).map(grouped));
  await page.close();
  unlinkSync(path);
});

// The contrast of two colours, as WCAG computes it.
function contrast(a, b) {
  const luminance = ([red, green, blue]) => [red, green, blue].map((value) => {
    const c = value / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, c, at) => sum + c * [0.2126, 0.7152, 0.0722][at], 0);
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

test('focus rings and the edges of inputs stand at 3:1 or more against what they touch, light and dark', async () => {
  for (const colorScheme of ['light', 'dark']) {
    const page = await listFile(cases.get('sample').path, { colorScheme });
    // Each element Tab reaches: its ring's colour and the backgrounds beside
    // the ring, and each input's edge and the backgrounds on both its sides.
    const seen = new Map();
    for (let press = 0; press < 30; press += 1) {
      await page.keyboard.press('Tab');
      const found = await page.evaluate(() => {
        const colour = (text) => text.match(/[\d.]+/g).map(Number);
        const opaque = (element) => {
          for (let at = element; at; at = at.parentElement) {
            const [r, g, b, a = 1] = colour(getComputedStyle(at).backgroundColor);
            if (a > 0) return [r, g, b];
          }
          return colour(getComputedStyle(document.documentElement).backgroundColor);
        };
        const active = document.activeElement;
        if (active === document.body) return null;
        const holders = [active, active.closest('.grid'), active.id === 'file' ? document.querySelector('.primary') : null];
        const ring = holders.find((element) => element && getComputedStyle(element).outlineStyle !== 'none' &&
          parseFloat(getComputedStyle(element).outlineWidth) > 0);
        if (!ring) return { id: active.id || active.textContent, ring: null };
        const style = getComputedStyle(ring);
        const inside = parseFloat(style.outlineOffset) < 0;
        const edge = active.matches('input:not([type="file"])') ? {
          colour: colour(getComputedStyle(active).borderTopColor),
          backs: [opaque(active), opaque(active.parentElement)],
        } : null;
        return {
          id: active.id || active.dataset.key || active.textContent,
          ring: colour(style.outlineColor),
          backs: inside ? [opaque(ring)] : [opaque(ring.parentElement)],
          edge,
        };
      });
      if (found) seen.set(found.id, found);
    }
    for (const wanted of ['file', 'sample', 'filter', 'order', 'name', 'indexSize', 'rows', 'copy-listing',
      'download-listing', 'listing']) {
      assert.ok(seen.has(wanted), `${colorScheme}: Tab reaches ${wanted}: ${[...seen.keys()]}`);
    }
    for (const [id, { ring, backs, edge }] of seen) {
      assert.ok(ring, `${colorScheme}: ${id} has a focus ring`);
      for (const back of backs) {
        assert.ok(contrast(ring, back) >= 3, `${colorScheme}: ${id}'s ring ${ring} on ${back}: ${contrast(ring, back)}`);
      }
      for (const back of edge?.backs ?? []) {
        assert.ok(contrast(edge.colour, back) >= 3, `${colorScheme}: ${id}'s edge on ${back}: ${contrast(edge.colour, back)}`);
      }
    }
    await page.close();
  }
});

test('a 50-byte name takes one line from 1,024 px; on a phone two header cards a row, and the banks in view', async () => {
  const long = 'sound/ambience/forest_night_wind_loop_variant_0042';
  assert.equal(long.length, 50);
  const names = Array.from({ length: 300 }, (_, index) => `sound/bank_${index}`);
  names[1] = long;
  const path = writeArchive('fifty_bytes.big', tableOf(names));
  for (const width of [1024, 1440]) {
    const page = await listFile(path, { viewport: { width, height: 800 } });
    const lines = await page.$eval('#rows-view .row:nth-child(2) > .name', (name) => {
      const range = document.createRange();
      range.selectNodeContents(name);
      return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
    });
    assert.equal(await page.textContent('#rows-view .row:nth-child(2) > .name'), long);
    assert.equal(lines, 1, `${width} px: the 50-byte name on one line`);
    await page.close();
  }
  for (const width of [320, 390]) {
    const page = await listFile(path, { viewport: { width, height: 640 } });
    const tops = await page.$$eval('#summary dl > div', (cards) => cards.map((card) => card.getBoundingClientRect().top));
    // File and size have rows of their own; the other five stand two a row.
    assert.deepEqual(tops.slice(2).map((top) => tops.slice(2).indexOf(top)), [0, 0, 2, 2, 4], `${width} px`);
    const first = await page.$eval('#rows-view .row', (row) => {
      const rect = row.getBoundingClientRect();
      return { top: rect.top, bottom: rect.bottom, height: window.innerHeight };
    });
    assert.ok(first.top >= 0 && first.bottom <= first.height, `${width} px: the first bank in view: ${JSON.stringify(first)}`);
    await page.close();
  }
  unlinkSync(path);
});

test('a million banks: the table tells its real size and each row its place, and Copy points to Download', async () => {
  const path = writeEmptyBanks('million.big', 1000000);
  try {
    const page = await listFile(path);
    assert.equal(await page.getAttribute('[role="table"]', 'aria-rowcount'), '1000001');
    assert.equal(await page.getAttribute('.head', 'aria-rowindex'), '1');
    assert.equal(await page.getAttribute('#rows-view .row:first-child', 'aria-rowindex'), '2');
    assert.equal(await page.textContent('#announce'), '1,000,000 banks');
    await page.focus('#rows');
    await page.keyboard.press('End');
    await page.waitForSelector('#rows-view .row:last-child[aria-rowindex="1000001"]');
    assert.equal(await page.textContent('#rows-view .row:last-child > .num'), '1,000,000');
    // The listing passes what Copy puts on the clipboard.
    assert.equal(await page.isDisabled('#copy-listing'), true);
    assert.equal(await page.isVisible('#copy-note'), true);
    assert.match(await page.textContent('#copy-note'), /too long to copy: Download listing saves the whole of it/);
    assert.equal(await page.getAttribute('#copy-listing', 'aria-describedby'), 'copy-note');
    await expectAccessible(page, 'a million banks');
    await page.close();
  } finally {
    unlinkSync(path);
  }
});

test('a 20-million-bank read shows the header at once; Cancel, or a new choice, ends it at once, with its worker', async () => {
  const path = writeEmptyBanks('twenty_million.big', 20000000);
  const sample = cases.get('sample');
  const drop = (page) => page.evaluate(async (bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(bytes)], 'dropped.big'));
    document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, [...readFileSync(sample.path)]);
  const choices = [
    ['Cancel', (page) => page.click('#cancel'), null],
    ['Escape', (page) => page.keyboard.press('Escape'), null],
    ['the sample', (page) => page.click('#sample'), 'sample.big'],
    ['a file', (page) => page.setInputFiles('#file', sample.path), sample.file],
    ['a drop', drop, 'dropped.big'],
  ];
  try {
    for (const [label, choose, shown] of choices) {
      const page = await context.newPage();
      const workers = [];
      page.on('worker', (started) => {
        const entry = { closed: false };
        entry.ended = new Promise((done) => started.on('close', () => {
          entry.closed = true;
          done();
        }));
        workers.push(entry);
      });
      await page.goto(pageUrl);
      await page.evaluate(() => {
        window.counts = [];
        new MutationObserver(() => window.counts.push(document.getElementById('bank-count').dataset.count))
          .observe(document.getElementById('bank-count'), { attributes: true });
      });
      await page.setInputFiles('#file', path);
      await page.waitForSelector('#cancel', { state: 'visible' });
      if (label === 'Cancel') {
        // The header shows as soon as it is read, while the table is still being read.
        await page.waitForSelector('#bank-address:text-is("16")');
        assert.equal(await page.textContent('#signature'), 'BIGB');
        assert.equal(await page.textContent('#version'), '1');
        assert.equal(await page.textContent('#bank-count'), '–');
        assert.equal(await page.isVisible('#busy'), true);
        assert.equal(await page.getAttribute('#listing', 'data-status'), null);
        // Then how far the read has got: the bar grows within the table's
        // bytes from the bank address to the file's end, and says so in
        // words, which no live region repeats at each step.
        const steps = await page.evaluate(() => new Promise((done) => {
          const bar = document.getElementById('progress');
          const log = { steps: [], live: [] };
          const live = '[aria-live], [role="status"], [role="alert"], [role="log"]';
          for (const region of document.querySelectorAll(live)) {
            new MutationObserver(() => log.live.push(region.id))
              .observe(region, { childList: true, characterData: true, subtree: true });
          }
          log.inLive = Boolean(bar.closest(live) || document.getElementById('progress-text').closest(live));
          new MutationObserver(() => {
            log.steps.push({ value: bar.value, max: bar.max, determinate: bar.hasAttribute('value'),
              valueText: bar.getAttribute('aria-valuetext'), text: document.getElementById('progress-text').textContent });
            if (new Set(log.steps.map((step) => step.value)).size >= 4) done(log);
          }).observe(bar, { attributes: true });
          // A read that ended first fails below, rather than waits here.
          new MutationObserver(() => done(log))
            .observe(document.getElementById('listing'), { attributes: true, attributeFilter: ['data-status'] });
        }));
        assert.equal(steps.inLive, false, 'the bar stands in no live region');
        assert.deepEqual(steps.live, [], 'the live regions are quiet while the bar moves');
        steps.steps.forEach((step, at) => {
          assert.equal(step.determinate, true);
          assert.equal(step.max, 440000004, 'the bytes from the bank address to the end');
          assert.ok(step.value > 0 && step.value <= step.max, `${step.value} within ${step.max}`);
          assert.ok(at === 0 || step.value >= steps.steps[at - 1].value, `grows: ${step.value}`);
          assert.match(step.valueText, /^\d+\.\d MiB of 419\.6 MiB$/);
          assert.equal(step.text, `Reading the bank table: ${step.valueText}`);
        });
        assert.ok(steps.steps.length > 0 && steps.steps.at(-1).value > steps.steps[0].value, 'the bar grew');
        await expectAccessible(page, 'reading, with Cancel');
        await page.screenshot({ path: join(env('VANTREL_SHOTS'), 'reading.png') });
      }
      await choose(page);
      if (shown) {
        await page.waitForSelector(`#file-name:text-is("${shown}")`);
        await listed(page);
        await expectConsoleOutcome(page, sample, label);
        assert.equal(await page.getAttribute('#bank-count', 'data-count'), '3', label);
      } else {
        await page.waitForSelector('#notice:text("Reading was cancelled")');
        assert.equal(await page.isVisible('#busy'), false, label);
        assert.equal(await page.isVisible('#summary'), false, label);
        assert.equal(await page.getAttribute('#listing', 'data-status'), null, label);
      }
      // Bounded, so that a worker never ended fails the test rather than hangs it.
      await Promise.race([workers[0].ended, page.waitForTimeout(10000)]);
      assert.equal(workers[0].closed, true, `${label}: the reading worker was ended`);
      assert.ok(workers.length >= 2, `${label}: another worker started`);
      assert.ok(!(await page.evaluate(() => window.counts)).includes('20000000'), `${label}: the read never ended`);
      // The page goes on working with its new worker.
      await page.click('#sample');
      await page.waitForSelector('#file-name:text-is("sample.big")');
      await listed(page);
      await page.close();
    }
  } finally {
    unlinkSync(path);
  }
});

test('at 20,000,000 banks a new sort or filter replaces the one under way, which shows its progress and can be cancelled', async () => {
  const path = writeEmptyBanks('twenty_million_sorted.big', 20000000);
  try {
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.setInputFiles('#file', path);
    await listed(page);
    assert.equal(await page.getAttribute('#bank-count', 'data-count'), '20000000');
    // Every order shown, as its heading's state, and every progress seen.
    await page.evaluate(() => {
      window.sortLog = [];
      new MutationObserver(() => {
        const sorted = document.querySelector('.head [aria-sort]:not([aria-sort="none"])');
        window.sortLog.push(`${sorted.firstElementChild.dataset.key} ${sorted.getAttribute('aria-sort')}`);
      }).observe(document.querySelector('.head'), { attributes: true, attributeFilter: ['aria-sort'], subtree: true });
    });
    const sortingShown = () => page.waitForSelector('#sorting', { state: 'visible' });
    await page.click('[data-key="name"]');
    await sortingShown();
    assert.match(await page.textContent('#sort-text'), /^Sorting the banks: \d+%$/);
    await page.click('[data-key="name"]');
    await sortingShown();
    await page.click('[data-key="id"]');
    await page.waitForSelector('.head [aria-sort="ascending"] > [data-key="id"]');
    assert.deepEqual(await page.evaluate(() => window.sortLog), ['id ascending'], 'the replaced sorts never showed');
    assert.equal(await page.isVisible('#sorting'), false);
    assert.deepEqual((await rowTexts(page)).slice(0, 2).map((cells) => cells[0]), ['1', '2']);
    // A filter replaces a sort, and is ordered as last asked; Cancel, and
    // Escape, leave the order shown as it was.
    await page.click('[data-key="name"]');
    await sortingShown();
    await page.fill('#filter', 'x');
    await page.waitForSelector('#shown:text-is("0 of 20,000,000 banks")');
    await page.fill('#filter', '');
    await page.waitForSelector('#shown:text-is("20,000,000 banks")');
    for (const how of ['#sort-cancel', 'Escape']) {
      await page.click('[data-key="name"]');
      await sortingShown();
      if (how === 'Escape') await page.keyboard.press('Escape');
      else await page.click(how);
      await page.waitForSelector('#sorting', { state: 'hidden' });
      assert.equal(await page.getAttribute('#banks', 'aria-busy'), null, how);
    }
    await page.waitForSelector('.head [aria-sort="ascending"] > [data-key="name"]');
    await page.waitForTimeout(500);
    assert.deepEqual([...new Set(await page.evaluate(() => window.sortLog))], ['id ascending', 'name ascending'],
      'a cancelled sort never showed');
    assert.equal(await page.textContent('#shown'), '20,000,000 banks');
    // Sorts go on after a cancel.
    await page.click('[data-key="blockSize"]');
    await page.waitForSelector('.head [aria-sort="ascending"] > [data-key="blockSize"]');
    await page.close();
  } finally {
    unlinkSync(path);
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
  writeSparse(path, 1500000000, countOnly(2147483647));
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
  writeSparse(path, emptyTableSize(160000000), countOnly(160000000));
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
  // What happened in bold; the browser's reason last; no size it no longer has.
  assert.equal(await page.textContent('#error-text'), 'The browser could not read this file.');
  assert.match(await page.textContent('#error-detail'), / \(The browser's reason: \w+\.\)$/);
  assert.equal(await page.textContent('#file-size'), '–');
  assert.equal(await page.getAttribute('#listing', 'data-status'), '1');
  await page.close();
  unlinkSync(path);
});

// An archive of `count` banks with plain names whose listing takes exactly
// `size` bytes: the names are lengthened, a byte at a time from the first
// bank on, until the console's listing is that long.
function listingOfSize(file, count, size) {
  const fields = () => [1, 2, 3, 4, 5];
  const names = Array.from({ length: count }, (_, index) => `n${index}`);
  writeArchive(file, tableOf(names, fields));
  const short = size - nativeRun(work, file).report.length;
  assert.ok(short >= 0 && short < count * 30, `${file}: ${short} bytes short`);
  const path = writeArchive(file, tableOf(names.map((name, at) =>
    name + 'x'.repeat(Math.floor(short / count) + (at < short % count ? 1 : 0))), fields));
  const { report } = nativeRun(work, file);
  assert.equal(report.length, size, file);
  return { path, report };
}

// The screen rule's hostile names, each with its screen form, over and over:
// a listing of some MiB that the page holds only the beginning of.
function hostileListing(file) {
  const names = readFileSync(join(work, 'screen_names.tsv'), 'utf8').trim().split('\n').map((line) => {
    const [stored, shown] = line.split('\t');
    return { stored: Buffer.from(stored, 'hex').toString('latin1'), shown: Buffer.from(shown, 'hex').toString('utf8') };
  });
  const many = Array.from({ length: 1300 }, () => names).flat();
  const path = writeArchive(file, tableOf(many.map((name) => name.stored)));
  const { report } = nativeRun(work, file);
  return { path, text: onScreen(report, records(path).banks, many.map((name) => name.shown)) };
}

test('Copy takes the screen, and its note belongs to the run shown; Download works from the keyboard', async () => {
  const page = await listFile(cases.get('banks_100000').path);
  // A listing the page does not hold whole, the worker measures: this one
  // the clipboard takes, and Copy would take the whole of it.
  await page.waitForSelector('#copy-listing:not([disabled])');
  assert.equal(await page.isVisible('#copy-note'), false);
  assert.match(await page.textContent('#listing-note'), /Copy and Download listing take the whole of it\.$/);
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
  assert.equal(await page.textContent('#copy-listing'), 'Copy');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'untouched',
    'the long listing never reached the clipboard');
  await page.click('#copy-listing');
  await page.waitForSelector('#copied:text("Copied.")');
  const sample = nativeRun(join(env('VANTREL_SAMPLE'), '..'), 'sample.big');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), sample.report.toString('utf8'));
  assert.equal(await page.isVisible('#copy-note'), false);
  // Hostile names reach the clipboard in their screen form, as the text view
  // shows them; the button says that it is at work until then.
  await page.setInputFiles('#file', cases.get('tricky_names').path);
  await page.waitForSelector(`#file-name:text-is("${cases.get('tricky_names').file}")`);
  await listed(page);
  const atWork = await page.evaluate(() => {
    const button = document.getElementById('copy-listing');
    button.click();
    return [button.textContent, button.getAttribute('aria-busy')];
  });
  assert.deepEqual(atWork, ['Copying…', 'true']);
  await page.waitForSelector('#copied:text("Copied.")');
  assert.equal(await page.textContent('#copy-listing'), 'Copy');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, await page.textContent('#listing'));
  assert.ok(copied.includes('Bank Name: line\\x0abreak\n') && !/[\x00-\x08\x0b-\x1f\x7f\u202e]/.test(copied),
    'no control byte or turning mark in what was copied');
  // A listing shown in part is copied whole, in its screen form, up to the
  // clipboard's limit and not a byte past it; the worker makes it.
  const limit = 16 * 1024 * 1024;
  const hostile = hostileListing('hostile_copy.big');
  const atLimit = listingOfSize('at_limit.big', 170000, limit);
  const pastLimit = listingOfSize('past_limit.big', 170000, limit + 1);
  assert.ok(hostile.text.length > 1024 * 1024 && Buffer.byteLength(hostile.text) < limit);
  const copies = [
    ['hostile names', 'hostile_copy.big', hostile.path, hostile.text],
    ['exactly the limit', 'at_limit.big', atLimit.path, atLimit.report.toString('utf8')],
    ['a byte past the limit', 'past_limit.big', pastLimit.path, null],
    // A browser without clipboard items gets the text once it is made.
    ['hostile names, without ClipboardItem', 'hostile_copy.big', hostile.path, hostile.text],
  ];
  for (const [label, file, path, text] of copies) {
    if (label.endsWith('without ClipboardItem')) await page.evaluate(() => delete window.ClipboardItem);
    await page.evaluate(() => navigator.clipboard.writeText('untouched'));
    await page.setInputFiles('#file', path);
    await page.waitForSelector(`#file-name:text-is("${file}")`);
    await listed(page);
    assert.equal(await page.isVisible('#listing-note'), true, `${label}: shown in part`);
    await page.waitForSelector('#copy-listing:not([disabled]), #copy-note:visible');
    const pressed = await page.evaluate(() => {
      const button = document.getElementById('copy-listing');
      button.click();
      return [button.disabled, button.textContent, button.getAttribute('aria-busy')];
    });
    if (text === null) {
      assert.deepEqual(pressed, [true, 'Copy', null], label);
      assert.match(await page.textContent('#copy-note'), /too long to copy: Download listing saves the whole of it/);
      assert.equal(await page.getAttribute('#copy-listing', 'aria-describedby'), 'copy-note', label);
      assert.match(await page.textContent('#listing-note'), /Download listing saves the whole of it\.$/, label);
      assert.equal(await page.textContent('#copied'), '', label);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'untouched', label);
    } else {
      assert.deepEqual(pressed, [false, 'Copying…', 'true'], label);
      await page.waitForSelector('#copied:text("Copied.")');
      assert.equal(await page.textContent('#copy-listing'), 'Copy', label);
      const whole = await page.evaluate(() => navigator.clipboard.readText());
      assert.equal(whole.length, text.length, label);
      assert.ok(whole === text, `${label}: the whole listing, names in their screen form`);
      assert.ok((await page.textContent('#listing')).length < whole.length, `${label}: more than the text view`);
    }
  }
  for (const path of [hostile.path, atLimit.path, pastLimit.path]) unlinkSync(path);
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
