// The npm package's benchmark (not a test): an archive of 1,000,000 banks
// read in Node through the package, beside `vantrel-list --json F >
// /dev/null`. Each round runs in a process of its own, as a tool that lists
// one archive does: open() plus bankCount (the module's start included, as
// the first open() of a process has it), then every bank's entries through
// bank(i), then a second open() in the same process, the module started.
// While the first open() runs, a 1 ms timer measures the event loop's
// longest gap; so it does while open() reads a 2.5 GiB archive from a pipe
// (a child's standard output, the table past 2 GiB). The figures are
// medians, with the machine's load beside them; the gaps are the longest of
// all rounds.
// Run it through CMake:
//   cmake --build build/web --target npm-bench
// Environment (set by that target): VANTREL_LIST, VANTREL_NPM_PACKAGE.
// VANTREL_BENCH_BANKS and VANTREL_BENCH_ROUNDS change the number of banks
// and of rounds.
import { spawnSync } from 'node:child_process';
import { appendFileSync, closeSync, mkdtempSync, openSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';
import { archive, bankTable, header, names, writeSparse } from '../tests/support/ArchiveBuilder.mjs';

const env = (name, fallback) => {
  const value = process.env[name] ?? fallback;
  if (value === undefined) throw new Error(`${name} is not set`);
  return value;
};
const banks = Number(env('VANTREL_BENCH_BANKS', '1000000'));
const rounds = Number(env('VANTREL_BENCH_ROUNDS', '7'));
const entry = pathToFileURL(join(env('VANTREL_NPM_PACKAGE'), 'node.js')).href;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;
const load = () => loadavg().map((value) => value.toFixed(2)).join(' ');

// The event loop's longest gap, in ms, between the ticks of a 1 ms timer
// while run() runs.
const gapWhile = `async function gapWhile(run) {
    let last = performance.now();
    let gap = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      gap = Math.max(gap, now - last);
      last = now;
    }, 1);
    const result = await run();
    clearInterval(timer);
    return { result, gap: Math.max(gap, performance.now() - last) };
  }`;

// One round in a process of its own: the times, in ms, of open() plus
// bankCount, of reading every bank's entries, and of a second open(); and
// the longest gap of the first open().
const round = `
  ${gapWhile}
  const started = performance.now();
  const { open } = await import(${JSON.stringify(entry)});
  const { result: archive, gap } = await gapWhile(() => open(process.argv[1]));
  const count = archive.bankCount;
  const opened = performance.now();
  let entries = 0;
  for (let index = 0; index < count; index += 1) entries += archive.bank(index).entries;
  const read = performance.now();
  archive.close();
  const again = performance.now();
  (await open(process.argv[1])).close();
  const reopened = performance.now();
  process.stdout.write(JSON.stringify({ count, entries, open: opened - started, banks: read - opened,
    again: reopened - again, gap }));`;

// A round that opens the file at argv[1] through a pipe that cat writes: as
// cat's standard output, a stream, when argv[2] is 'stream', else by the
// path of the named pipe argv[2]; the time and the longest gap.
const piped = `
  ${gapWhile}
  const { spawn } = await import('node:child_process');
  const { open } = await import(${JSON.stringify(entry)});
  const [file, how] = process.argv.slice(1);
  const started = performance.now();
  const cat = how === 'stream' ? spawn('cat', [file]) : spawn('sh', ['-c', 'exec cat "$0" > "$1"', file, how]);
  const { result: archive, gap } = await gapWhile(() => open(how === 'stream' ? cat.stdout : how));
  const time = performance.now() - started;
  const count = archive.bankCount;
  archive.close();
  cat.kill();
  process.stdout.write(JSON.stringify({ count, time, gap }));`;

const node = (script, ...args) => {
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script, ...args], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the round failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
};

const work = mkdtempSync(join(tmpdir(), 'vantrel-npm-bench-'));
try {
  const file = join(work, 'banks.big');
  writeFileSync(file, archive(names(banks, 'sound/bank_')));
  const times = { list: [], open: [], banks: [], again: [], gap: [] };
  for (let turn = 0; turn < rounds; turn += 1) {
    const devNull = openSync('/dev/null', 'w');
    const start = performance.now();
    const listed = spawnSync(env('VANTREL_LIST'), ['--json', file], { stdio: ['ignore', devNull, 'inherit'] });
    times.list.push(performance.now() - start);
    closeSync(devNull);
    if (listed.status !== 0) throw new Error('vantrel-list failed');
    const got = node(round, file);
    if (got.count !== banks) throw new Error(`the package read ${got.count} banks, not ${banks}`);
    for (const key of ['open', 'banks', 'again', 'gap']) times[key].push(got[key]);
  }
  // 2.5 GiB through a pipe, the table of 20,000 banks at 2,147,000,000.
  const large = join(work, 'large.big');
  writeSparse(large, 2.5 * 2 ** 30, [[0, header(2147000000)], [2147000000, bankTable(names(20000, 'past_'))]]);
  const fifo = join(work, 'pipe');
  if (spawnSync('mkfifo', [fifo]).status !== 0) throw new Error('mkfifo failed');
  const pipes = { path: { time: [], gap: [] }, stream: { time: [], gap: [] } };
  for (let turn = 0; turn < Math.min(rounds, 3); turn += 1) {
    for (const [how, arg] of [['path', fifo], ['stream', 'stream']]) {
      const got = node(piped, large, arg);
      if (got.count !== 20000) throw new Error(`the package read ${got.count} banks from the pipe, not 20000`);
      pipes[how].time.push(got.time);
      pipes[how].gap.push(got.gap);
    }
  }
  const list = median(times.list);
  const open = median(times.open);
  const all = open + median(times.banks);
  console.log(`${banks.toLocaleString('en')} banks, median of ${rounds} rounds (load average ${load()}):`);
  console.log(`  vantrel-list --json F > /dev/null: ${ms(list)}`);
  console.log(`  open() + bankCount: ${ms(open)} (${(open / list).toFixed(2)}x; at most 1.5x), ` +
    `a second open(): ${ms(median(times.again))}`);
  console.log(`  open() + every bank's entries through bank(i): ${ms(all)} (${(all / list).toFixed(2)}x; ` +
    `at most 2x), of which bank(i) ${ms(median(times.banks))}`);
  console.log(`  the event loop's longest gap (1 ms timer) while open() read it: ` +
    `${Math.max(...times.gap).toFixed(1)} ms (under 20 ms)`);
  for (const [how, pipe] of [['a named pipe\'s path', pipes.path], ['a stream (cat\'s standard output)', pipes.stream]]) {
    console.log(`  2.5 GiB through ${how}, median of ${pipe.time.length}: open() ${ms(median(pipe.time))}, ` +
      `the event loop's longest gap ${Math.max(...pipe.gap).toFixed(1)} ms (under 20 ms)`);
  }
  // With VANTREL_BENCH_RESULTS=FILE, the figures the docs quote, appended as
  // "KEY VALUE" lines for tools/check_figures.py.
  if (process.env.VANTREL_BENCH_RESULTS) {
    appendFileSync(process.env.VANTREL_BENCH_RESULTS, [
      `npm.list_json_ms ${list}`, `npm.open_bankcount_ms ${open}`, `npm.open_bankcount_vs_json ${open / list}`,
      `npm.open_again_ms ${median(times.again)}`, `npm.every_bank_ms ${all}`, `npm.every_bank_vs_json ${all / list}`,
      `npm.bank_ms ${median(times.banks)}`,
    ].map((line) => `${line}\n`).join(''));
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
