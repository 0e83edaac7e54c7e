// The page's benchmark (not a test): archives listed by the page in Chromium,
// from the file input's change event to #listing's data-status, beside the
// console program. The renderer's memory is the summed peak resident memory
// of the browser's renderer processes (the page and its worker run in one),
// less that of a blank page in a browser started the same way.
// Run it through CMake:
//   cmake --build build/web --target web-bench
// Environment (set by that target): VANTREL_PAGE, VANTREL_EXE,
// VANTREL_CHROMIUM, VANTREL_NODE_MODULES. VANTREL_BENCH_CASES picks cases
// (comma-separated, of: million, sparse, damaged, choice, sorts, folder,
// largest; default all but largest), VANTREL_BENCH_BANKS and VANTREL_BENCH_ROUNDS change the
// million case's size and the rounds of it and of choice, VANTREL_BENCH_LOW and
// VANTREL_BENCH_HIGH the counts between which the largest is sought (it
// takes some minutes and up to 4 GiB of memory).
import { spawnSync } from 'node:child_process';
import {
  appendFileSync, closeSync, mkdtempSync, openSync, rmSync, statSync, unlinkSync, writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';
import { rendererPeakKiB } from '../web/tests/RendererMemory.mjs';
import {
  archive, bankTable, countOnly, emptyTableSize, header, names, writeSparse,
} from '../tests/support/ArchiveBuilder.mjs';

const env = (name, fallback) => {
  const value = process.env[name] ?? fallback;
  if (value === undefined) throw new Error(`${name} is not set`);
  return value;
};
const require = createRequire(join(env('VANTREL_NODE_MODULES'), 'index.js'));
const { chromium } = require('playwright-core');
const banks = Number(env('VANTREL_BENCH_BANKS', '1000000'));
const rounds = Number(env('VANTREL_BENCH_ROUNDS', '5'));
const chosen = new Set(env('VANTREL_BENCH_CASES', 'million,sparse,damaged,choice,sorts,folder').split(','));
const GiB = 2 ** 30;

const bankNames = (count, prefix = 'sound/bank_') => names(count, prefix);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;

const launch = () => chromium.launch({
  executablePath: env('VANTREL_CHROMIUM', 'chromium'),
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

const work = mkdtempSync(join(tmpdir(), 'vantrel-bench-'));

// The renderers' peak for a blank page, taken the same way as the page's.
async function blankPeakKiB() {
  const blank = join(work, 'blank.html');
  writeFileSync(blank, '<!DOCTYPE html><title>blank</title>');
  const peaks = [];
  for (let round = 0; round < 3; round += 1) {
    const browser = await launch();
    const page = await browser.newPage();
    await page.goto(pathToFileURL(blank).href);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done))));
    peaks.push(rendererPeakKiB(process.pid));
    await browser.close();
  }
  return median(peaks);
}

// The console program on file: its time, peak memory (KiB) and status.
function consoleRun(file) {
  const devNull = openSync('/dev/null', 'w');
  const start = performance.now();
  const run = spawnSync('/usr/bin/time', ['-f', '%M', env('VANTREL_EXE')],
    { cwd: work, input: `${file}\n`, stdio: ['pipe', devNull, 'pipe'] });
  const time = performance.now() - start;
  closeSync(devNull);
  const lines = run.stderr.toString().trim().split('\n');
  return { time, peakKiB: Number(lines.at(-1)), status: run.status };
}

// The page on file, in a browser of its own: the time from the change event
// to the status, to the first rows painted, and the renderers' peak.
async function pageRun(file, blank) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(env('VANTREL_PAGE')).href);
    await page.evaluate(() => {
      const marks = {};
      window.benchMarks = marks;
      document.getElementById('file').addEventListener('change', () => {
        marks.change = performance.now();
      }, { capture: true });
      new MutationObserver(() => {
        if (marks.rows === undefined && document.querySelector('#rows-view .row')) {
          // A task queued from the frame's callback runs once that frame,
          // with the rows, has been laid out and painted.
          requestAnimationFrame(() => setTimeout(() => { marks.rows ??= performance.now(); }));
        }
      }).observe(document.getElementById('rows-view'), { childList: true });
      new MutationObserver(() => {
        if (document.getElementById('listing').dataset.status !== undefined) {
          marks.status ??= performance.now();
        }
      }).observe(document.getElementById('listing'), { attributes: true });
    });
    await page.setInputFiles('#file', join(work, file));
    await page.waitForFunction(() => window.benchMarks.status !== undefined, null, { timeout: 600000 });
    if (await page.getAttribute('#listing', 'data-status') === '0') {
      await page.waitForFunction(() => window.benchMarks.rows !== undefined ||
        document.getElementById('bank-count').dataset.count === '0', null, { timeout: 600000 });
    }
    const marks = await page.evaluate(() => window.benchMarks);
    return {
      time: marks.status - marks.change,
      rows: marks.rows === undefined ? null : marks.rows - marks.change,
      status: await page.getAttribute('#listing', 'data-status'),
      count: await page.getAttribute('#bank-count', 'data-count'),
      message: (await page.textContent('#error')).trim(),
      memoryKiB: rendererPeakKiB(process.pid) - blank,
    };
  } finally {
    await browser.close();
  }
}

// A new choice during a long read, in a browser of its own: the time from
// "Try the sample" to the sample's status, the read under way ended.
async function choiceRun(file) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(env('VANTREL_PAGE')).href);
    await page.setInputFiles('#file', join(work, file));
    await page.waitForSelector('#cancel', { state: 'visible' });
    const time = await page.evaluate(() => new Promise((done) => {
      const listing = document.getElementById('listing');
      let start = 0;
      new MutationObserver(() => {
        if (listing.dataset.status !== undefined) done(performance.now() - start);
      }).observe(listing, { attributes: true });
      start = performance.now();
      document.getElementById('sample').click();
    }));
    if (await page.getAttribute('#bank-count', 'data-count') !== '3') throw new Error('the sample was not listed');
    return time;
  } finally {
    await browser.close();
  }
}

// Sorts of a 20,000,000-bank table, in a browser of its own, the table
// listed: the time from a click on ID to the ID order shown, alone, and
// after Name and Name again were clicked, each sort replaced once it shows
// its progress.
async function sortsRun(file) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(env('VANTREL_PAGE')).href);
    await page.setInputFiles('#file', join(work, file));
    await page.waitForSelector('#listing[data-status="0"]', { state: 'attached', timeout: 600000 });
    const sortTime = async (before) => {
      // From table order, so that the ID order shown is a change.
      await page.click('[data-key="order"]');
      await page.waitForSelector('.head [aria-sort="ascending"] > [data-key="order"]', { timeout: 600000 });
      for (const key of before) {
        await page.click(`[data-key="${key}"]`);
        await page.waitForSelector('#sorting', { state: 'visible', timeout: 600000 });
      }
      return page.evaluate((wanted) => new Promise((done) => {
        const heading = document.querySelector('.head [data-key="id"]').parentElement;
        let start = 0;
        new MutationObserver(() => {
          if (heading.getAttribute('aria-sort') === wanted) done(performance.now() - start);
        }).observe(heading, { attributes: true });
        start = performance.now();
        heading.firstElementChild.click();
      }), 'ascending');
    };
    const alone = await sortTime([]);
    const replacing = await sortTime(['name', 'name']);
    return { alone, replacing };
  } finally {
    await browser.close();
  }
}

// 1,000 archives of 1,000 banks chosen at once, in a browser of its own: the
// time from the choice to their rows, then from a search to the banks found,
// and the bytes the page holds for them beside vantrel-list --json's.
async function folderRun(paths) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(env('VANTREL_PAGE')).href);
    await page.evaluate(() => {
      window.benchMarks = {};
      document.getElementById('file').addEventListener('change', () => {
        window.benchMarks.change = performance.now();
      }, { capture: true });
      new MutationObserver(() => {
        if (!document.getElementById('archives').hidden) window.benchMarks.listed ??= performance.now();
      }).observe(document.getElementById('archives'), { attributes: true });
    });
    await page.setInputFiles('#file', paths);
    await page.waitForFunction(() => window.benchMarks.listed !== undefined, null, { timeout: 600000 });
    const marks = await page.evaluate(() => window.benchMarks);
    const found = await page.evaluate(() => new Promise((done) => {
      const more = document.getElementById('found-more');
      let start = 0;
      new MutationObserver(() => done(performance.now() - start)).observe(more, { childList: true, subtree: true,
        characterData: true });
      start = performance.now();
      const find = document.getElementById('find');
      find.value = 'bank_999';
      find.dispatchEvent(new Event('input'));
    }));
    return { listed: marks.listed - marks.change, found, held: Number(await page.getAttribute('#archives', 'data-held')) };
  } finally {
    await browser.close();
  }
}

// With VANTREL_BENCH_RESULTS=FILE, the figures the docs quote, appended as
// "KEY VALUE" lines for tools/check_figures.py.
function result(...lines) {
  if (process.env.VANTREL_BENCH_RESULTS) {
    appendFileSync(process.env.VANTREL_BENCH_RESULTS, lines.map((line) => `${line}\n`).join(''));
  }
}

function report(label, file, expectedCount) {
  return async (blank) => {
    const size = statSync(join(work, file)).size;
    const native = consoleRun(file);
    const page = await pageRun(file, blank);
    const listed = page.status === '0' && page.count === String(expectedCount);
    console.log(`${label} (${size.toLocaleString('en')} bytes): console ${ms(native.time)}, ` +
      `${mib(native.peakKiB)} peak, status ${native.status}; page ${ms(page.time)}, ` +
      `+${mib(page.memoryKiB)}, status ${page.status}` +
      (listed ? `, ${Number(page.count).toLocaleString('en')} banks` : `: ${page.message}`));
  };
}

try {
  const blank = await blankPeakKiB();
  console.log(`blank page, renderers' peak: ${mib(blank)}`);

  if (chosen.has('sparse')) {
    writeSparse(join(work, 'at2g.big'), 2.5 * GiB,
      [[0, header(2147000000)], [2147000000, bankTable(bankNames(20000))]]);
    await report('2.5 GiB, 20,000 banks from 2,147,000,000', 'at2g.big', 20000)(blank);
    unlinkSync(join(work, 'at2g.big'));
    // The header's address is the low 32 bits of a position past 4 GiB: the
    // reader reads the table at the address itself.
    writeSparse(join(work, 'at5g.big'), 5 * GiB, [[0, header(1000016)],
      [1000016, bankTable(bankNames(1000))], [4 * GiB + 1000016, bankTable(bankNames(7, 'far_'))]]);
    await report('5 GiB, 1,000 banks at 1,000,016', 'at5g.big', 1000)(blank);
    unlinkSync(join(work, 'at5g.big'));
  }

  if (chosen.has('damaged')) {
    writeSparse(join(work, 'damaged.big'), 1500000000, countOnly(2147483647));
    await report('1.5 GB, count 2,147,483,647', 'damaged.big', null)(blank);
    unlinkSync(join(work, 'damaged.big'));
  }

  if (chosen.has('million')) {
    writeFileSync(join(work, 'banks.big'), archive(bankNames(banks)));
    const nativeTimes = [];
    const pageTimes = [];
    const firstRows = [];
    const memory = [];
    for (let round = 0; round < rounds; round += 1) {
      const native = consoleRun('banks.big');
      if (native.status !== 0) throw new Error('the console program failed');
      nativeTimes.push(native.time);
      const page = await pageRun('banks.big', blank);
      if (page.status !== '0' || page.count !== String(banks)) {
        throw new Error(`the page did not list every bank: ${page.message}`);
      }
      pageTimes.push(page.time);
      firstRows.push(page.rows);
      memory.push(page.memoryKiB);
    }
    const native = median(nativeTimes);
    const listed = median(pageTimes);
    console.log(`${banks.toLocaleString('en')} banks, median of ${rounds} rounds: ` +
      `console ${ms(native)}, page ${ms(listed)} (${(listed / native).toFixed(2)}x the console), ` +
      `first rows painted ${ms(median(firstRows))}, +${mib(median(memory))}`);
    result(`page.million_vs_console ${listed / native}`, `page.million_first_rows_ms ${median(firstRows)}`);
    unlinkSync(join(work, 'banks.big'));
  }

  if (chosen.has('choice')) {
    writeSparse(join(work, 'long.big'), emptyTableSize(20000000), countOnly(20000000));
    const times = [];
    for (let round = 0; round < rounds; round += 1) times.push(await choiceRun('long.big'));
    console.log(`the sample chosen during a 20,000,000-bank read, median of ${rounds} rounds: ` +
      `listed ${ms(median(times))} after the choice`);
    result(`page.choice_ms ${median(times)}`);
    unlinkSync(join(work, 'long.big'));
  }

  if (chosen.has('sorts')) {
    const count = Buffer.alloc(4);
    count.writeInt32LE(20000000);
    writeSparse(join(work, 'sorts.big'), 20 + 22 * 20000000, [[0, header(16)], [16, count]]);
    const alone = [];
    const replacing = [];
    for (let round = 0; round < rounds; round += 1) {
      const times = await sortsRun('sorts.big');
      alone.push(times.alone);
      replacing.push(times.replacing);
    }
    console.log(`an ID sort of 20,000,000 banks, median of ${rounds} rounds: alone ${ms(median(alone))}, ` +
      `after Name and Name again ${ms(median(replacing))}`);
    unlinkSync(join(work, 'sorts.big'));
  }

  if (chosen.has('folder')) {
    const paths = Array.from({ length: 1000 }, (_, at) => {
      const path = join(work, `archive_${at}.big`);
      writeFileSync(path, Buffer.concat([header(16), bankTable(bankNames(1000, `music/a${at}/bank_`))]));
      return path;
    });
    const json = spawnSync(env('VANTREL_LIST', 'vantrel-list'), ['--json', '--', ...paths], { maxBuffer: 1 << 30 });
    const listed = [];
    const found = [];
    let held = 0;
    for (let round = 0; round < rounds; round += 1) {
      const times = await folderRun(paths);
      listed.push(times.listed);
      found.push(times.found);
      held = times.held;
    }
    console.log(`1,000 archives of 1,000 banks, median of ${rounds} rounds: listed ${ms(median(listed))}, ` +
      `a search of their 1,000,000 names ${ms(median(found))} (the search waits 150 ms for typing to stop); ` +
      `${mib(held / 1024)} held for the ${mib(json.stdout.length / 1024)} vantrel-list --json prints`);
    for (const path of paths) unlinkSync(path);
  }

  if (chosen.has('largest')) {
    // Tables of empty names, the least a bank takes, in sparse files: the
    // largest count the page lists, to within 2%.
    const lists = async (count) => {
      const file = 'largest.big';
      writeSparse(join(work, file), emptyTableSize(count), countOnly(count));
      const page = await pageRun(file, blank);
      unlinkSync(join(work, file));
      const listed = page.status === '0' && page.count === String(count);
      console.log(`  ${count.toLocaleString('en')} banks: ${listed ? 'listed' : page.message}, ` +
        `${ms(page.time)}, +${mib(page.memoryKiB)}`);
      return listed;
    };
    let low = Number(env('VANTREL_BENCH_LOW', '1000000'));
    let high = Number(env('VANTREL_BENCH_HIGH', '160000000'));
    if (!(await lists(low))) throw new Error('the page lists not even the smallest table tried');
    if (await lists(high)) {
      low = high;
    } else {
      while (high / low > 1.02) {
        const middle = Math.round(Math.sqrt(low * high));
        if (await lists(middle)) low = middle; else high = middle;
      }
    }
    console.log(`largest table listed (empty names): ${low.toLocaleString('en')} banks`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
