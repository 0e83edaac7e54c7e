// The page in a real browser, opened from disk as a user opens it: a copy of
// vantrel.html alone in an empty folder. Every archive is listed by the page
// and by the console program; the page's listing, download, status and
// message must be the console's. The browser's own request log must hold
// nothing but the page itself and its worker.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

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

const cases = new Map();
let browser;
let context;
const requests = [];
const problems = [];

before(async () => {
  const made = spawnSync(env('VANTREL_WEB_CASES'), [work], { stdio: 'inherit' });
  assert.equal(made.status, 0);
  for (const line of readFileSync(join(work, 'cases.tsv'), 'utf8').trim().split('\n')) {
    const [file, name] = line.split('\t');
    cases.set(name, { file, path: join(work, file), ...nativeRun(work, file) });
  }
  browser = await chromium.launch({
    executablePath: env('VANTREL_CHROMIUM'),
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  context = await browser.newContext({ acceptDownloads: true });
  context.on('request', (request) => requests.push(request.url()));
  context.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(message.text());
  });
  context.on('weberror', (error) => problems.push(String(error.error())));
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
  rmSync(lone, { recursive: true, force: true });
});

// Opens the lone page and lists one file through #file; returns the page.
async function listFile(path, { colorScheme = 'light' } = {}) {
  const page = await context.newPage();
  await page.emulateMedia({ colorScheme });
  await page.goto(pageUrl);
  await page.setInputFiles('#file', path);
  await page.waitForSelector('#listing[data-status]');
  return page;
}

async function downloaded(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-listing')]);
  return readFileSync(await download.path());
}

// The outcome the console had, shown and saved by the page.
async function expectConsoleOutcome(page, expected, label) {
  assert.equal(await page.getAttribute('#listing', 'data-status'), String(expected.status), label);
  assert.equal(await page.textContent('#listing'), new TextDecoder().decode(expected.report), label);
  assert.ok((await downloaded(page)).equals(expected.report), `${label}: download is the report`);
}

const cellTexts = (page, column) => page.$$eval(`#rows-view .row > :nth-child(${column})`,
  (cells) => cells.map((cell) => cell.textContent));

test('the sample, picked and tried, lists as the console lists it', async () => {
  const expected = cases.get('sample');
  const shipped = nativeRun(join(env('VANTREL_SAMPLE'), '..'), 'sample.big');
  assert.ok(shipped.report.equals(expected.report));
  for (const colorScheme of ['light', 'dark']) {
    const page = await listFile(expected.path, { colorScheme });
    await expectConsoleOutcome(page, expected, 'sample');
    assert.equal(await page.textContent('#bank-count'), '3');
    assert.deepEqual(await cellTexts(page, 2), ['music', 'sound_effects', 'voices']);
    assert.deepEqual(
      await page.$$eval('#summary dd', (fields) => fields.slice(2).map((field) => field.textContent)),
      ['BIGB', '2', '16', '7', '3']);
    assert.equal(await page.isVisible('#error'), false);
    await page.screenshot({ path: join(env('VANTREL_SHOTS'), `sample-${colorScheme}.png`), fullPage: true });
    await page.close();
  }
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.click('#sample');
  await page.waitForSelector('#listing[data-status]');
  await expectConsoleOutcome(page, shipped, 'Try the sample');
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.click('#copy-listing');
  await page.waitForFunction(() => document.getElementById('copied').textContent !== '');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
    new TextDecoder().decode(shipped.report));
  await page.close();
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
    assert.equal(await page.textContent('#error'), message, name);
    assert.equal(await page.isVisible('#banks'), false, `${name}: no table`);
    assert.equal(await page.textContent('#bank-count'), '0', name);
    if (name === 'damaged/count_more_than_follow_but_bytes_remain') {
      await page.screenshot({ path: join(env('VANTREL_SHOTS'), 'damaged.png'), fullPage: true });
    }
    await page.close();
  }
});

test('names with line breaks, report text, control bytes and bytes 0x80-0xFF', async () => {
  const expected = cases.get('tricky_names');
  const page = await listFile(expected.path);
  await expectConsoleOutcome(page, expected, 'tricky names');
  assert.deepEqual(await cellTexts(page, 2), [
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
  ]);
  assert.deepEqual(await cellTexts(page, 3),
    ['100', '93', '86', '79', '72', '65', '58', '51', '44', '37', '30']);
  assert.deepEqual(await cellTexts(page, 6),
    ['104', '97', '90', '83', '76', '69', '62', '55', '48', '41', '34']);
  await page.close();
});

test('an empty bank table, dropped on the page, lists no bank and succeeds', async () => {
  const expected = cases.get('empty_table');
  const page = await context.newPage();
  await page.goto(pageUrl);
  const dropped = await page.evaluateHandle((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(bytes)], 'empty.big'));
    return transfer;
  }, [...readFileSync(expected.path)]);
  await page.dispatchEvent('main', 'drop', { dataTransfer: dropped });
  await page.waitForSelector('#listing[data-status]');
  await expectConsoleOutcome(page, expected, 'empty table');
  assert.equal(await page.textContent('#file-name'), 'empty.big');
  assert.equal(await page.textContent('#bank-count'), '0');
  assert.equal(await page.isVisible('#error'), false);
  await page.close();
});

test('100,000 banks: exact download, the count, sorting and filtering', async () => {
  const expected = cases.get('banks_100000');
  assert.ok(expected.report.length > 1024 * 1024, 'the listing passes what the text view holds');
  const page = await listFile(expected.path);
  assert.equal(await page.getAttribute('#listing', 'data-status'), '0');
  assert.ok((await downloaded(page)).equals(expected.report));
  assert.equal(await page.getAttribute('#bank-count', 'data-count'), '100000');
  assert.ok(await page.isVisible('#listing-note'));
  const shown = await page.textContent('#listing');
  assert.ok(shown.length < 1024 * 1024 && expected.report.toString('latin1').startsWith(shown));
  const rowsInPage = await page.$$eval('#rows-view .row', (rows) => rows.length);
  assert.ok(rowsInPage > 0 && rowsInPage < 100, `only the rows in view are drawn (${rowsInPage})`);

  const firstIds = async () => (await cellTexts(page, 3)).slice(0, 3);
  const sortBy = async (key) => {
    const before = await page.textContent('#rows-view');
    await page.click(`.head [data-key="${key}"]`);
    await page.waitForFunction((old) => document.getElementById('rows-view').textContent !== old, before);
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
  await page.waitForFunction(() => document.getElementById('shown').textContent.startsWith('11 of'));
  assert.deepEqual((await cellTexts(page, 2)).slice(0, 2), ['bank_42429', 'bank_42428']);
  // Scrolling to the end reaches the last bank.
  await page.fill('#filter', '');
  await page.waitForFunction(() => document.getElementById('shown').textContent === '100,000 banks');
  await page.$eval('#rows', (rows) => { rows.scrollTop = rows.scrollHeight; });
  await page.waitForFunction(() => document.getElementById('rows-view').textContent.includes('bank_0'));
  await page.close();
});

test('the browser asked for nothing but the page and its worker, and reported no problem', () => {
  assert.ok(requests.length > 0);
  const foreign = requests.filter((url) => url !== pageUrl && !url.startsWith('blob:'));
  assert.deepEqual(foreign, []);
  assert.deepEqual(problems, []);
});
