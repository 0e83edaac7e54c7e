// The page's benchmark (not a test): an archive of 1,000,000 banks listed by
// the page in Chromium, from the file input's change event to #listing's
// data-status, and by the console program in the same run. Also: when the
// first rows are on screen, and the memory the browser's page and worker
// processes take. Run it through CMake:
//   cmake --build build/web --target web-bench
// Environment (set by that target): VANTREL_PAGE, VANTREL_EXE,
// VANTREL_CHROMIUM, VANTREL_NODE_MODULES; VANTREL_BENCH_BANKS and
// VANTREL_BENCH_ROUNDS change the size and the number of rounds.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';

const env = (name, fallback) => {
  const value = process.env[name] ?? fallback;
  if (value === undefined) throw new Error(`${name} is not set`);
  return value;
};
const require = createRequire(join(env('VANTREL_NODE_MODULES'), 'index.js'));
const { chromium } = require('playwright-core');
const banks = Number(env('VANTREL_BENCH_BANKS', '1000000'));
const rounds = Number(env('VANTREL_BENCH_ROUNDS', '5'));

// The archive: the header, then the table right after it; names like a game's.
function buildArchive(count) {
  const parts = [];
  const header = Buffer.alloc(20);
  header.write('BIGB', 0, 'latin1');
  header.writeInt32LE(1, 4);
  header.writeInt32LE(16, 8);
  header.writeInt32LE(count, 16);
  parts.push(header);
  for (let index = 0; index < count; index += 1) {
    const name = Buffer.from(`sound/bank_${index}`, 'latin1');
    const entry = Buffer.alloc(name.length + 22);
    name.copy(entry);
    let at = name.length + 2;
    for (const value of [index, index % 300, index * 32, 4096, 65536]) {
      entry.writeInt32LE(value | 0, at);
      at += 4;
    }
    parts.push(entry);
  }
  return Buffer.concat(parts);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(0)} MiB`;

// The peak resident memory of the browser's renderer processes (the page and
// its worker run in one), started under this process, from /proc.
function rendererPeakKiB(ancestor) {
  let total = 0;
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const descends = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === ancestor) return true;
    return false;
  };
  for (const pid of parents.keys()) {
    if (!descends(pid)) continue;
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const peak = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (peak) total += Number(peak[1]);
    } catch { /* gone */ }
  }
  return total;
}

const work = mkdtempSync(join(tmpdir(), 'vantrel-bench-'));
try {
  const archive = join(work, 'banks.big');
  writeFileSync(archive, buildArchive(banks));
  const size = readFileSync(archive).length;

  const nativeTimes = [];
  for (let round = 0; round < rounds; round += 1) {
    const devNull = openSync('/dev/null', 'w');
    const start = performance.now();
    const run = spawnSync(env('VANTREL_EXE'), { cwd: work, input: 'banks.big\n', stdio: ['pipe', devNull, 'inherit'] });
    nativeTimes.push(performance.now() - start);
    if (run.status !== 0) throw new Error('the console program failed');
  }

  const pageTimes = [];
  const firstRows = [];
  const peaks = [];
  for (let round = 0; round < rounds; round += 1) {
    const browser = await chromium.launch({
      executablePath: env('VANTREL_CHROMIUM', 'chromium'),
      args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage();
    await page.goto(pathToFileURL(env('VANTREL_PAGE')).href);
    // Marks, taken in the page: the change event, the first rows drawn, the status.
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
          marks.status = performance.now();
        }
      }).observe(document.getElementById('listing'), { attributes: true });
    });
    await page.setInputFiles('#file', archive);
    await page.waitForFunction(() => window.benchMarks.status !== undefined &&
      window.benchMarks.rows !== undefined, null, { timeout: 120000 });
    const marks = await page.evaluate(() => window.benchMarks);
    if (await page.getAttribute('#listing', 'data-status') !== '0' ||
        await page.getAttribute('#bank-count', 'data-count') !== String(banks)) {
      throw new Error('the page did not list every bank');
    }
    pageTimes.push(marks.status - marks.change);
    firstRows.push(marks.rows - marks.change);
    peaks.push(rendererPeakKiB(process.pid));
    await browser.close();
  }

  const native = median(nativeTimes);
  const listed = median(pageTimes);
  console.log(`archive: ${banks.toLocaleString('en')} banks, ${(size / 1048576).toFixed(1)} MiB; ` +
    `median of ${rounds} rounds`);
  console.log(`console program, report to /dev/null: ${ms(native)}`);
  console.log(`page, change event to data-status:   ${ms(listed)} (${(listed / native).toFixed(1)}x the console)`);
  console.log(`page, change event to first rows painted: ${ms(median(firstRows))}`);
  console.log(`page, peak resident memory of its renderer: ${mib(median(peaks))}`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
