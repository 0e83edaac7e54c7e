// The npm package's benchmark (not a test): an archive of 1,000,000 banks
// read in Node through the package, beside `vantrel-list --json F >
// /dev/null`. Each round runs in a process of its own, as a tool that lists
// one archive does: open() plus bankCount (the module's start included, as
// the first open() of a process has it), then every bank's entries through
// bank(i), then a second open() in the same process, the module started.
// The figures are medians, with the machine's load beside them.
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
import { bankTable, header } from '../web/tests/SparseArchive.mjs';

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

// One round in a process of its own: the times, in ms, of open() plus
// bankCount, of reading every bank's entries, and of a second open().
const round = `
  const started = performance.now();
  const { open } = await import(${JSON.stringify(entry)});
  const archive = await open(process.argv[1]);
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
    again: reopened - again }));`;

const work = mkdtempSync(join(tmpdir(), 'vantrel-npm-bench-'));
try {
  const file = join(work, 'banks.big');
  const names = Array.from({ length: banks }, (_, index) => `sound/bank_${index}`);
  writeFileSync(file, Buffer.concat([header(16), bankTable(names)]));
  const times = { list: [], open: [], banks: [], again: [] };
  for (let turn = 0; turn < rounds; turn += 1) {
    const devNull = openSync('/dev/null', 'w');
    const start = performance.now();
    const listed = spawnSync(env('VANTREL_LIST'), ['--json', file], { stdio: ['ignore', devNull, 'inherit'] });
    times.list.push(performance.now() - start);
    closeSync(devNull);
    if (listed.status !== 0) throw new Error('vantrel-list failed');
    const run = spawnSync(process.execPath, ['--input-type=module', '-e', round, file], { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`the round failed: ${run.stderr}`);
    const got = JSON.parse(run.stdout);
    if (got.count !== banks) throw new Error(`the package read ${got.count} banks, not ${banks}`);
    for (const key of ['open', 'banks', 'again']) times[key].push(got[key]);
  }
  const list = median(times.list);
  const open = median(times.open);
  const all = open + median(times.banks);
  console.log(`${banks.toLocaleString('en')} banks, median of ${rounds} rounds (load average ${load()}):`);
  console.log(`  vantrel-list --json F > /dev/null: ${ms(list)}`);
  console.log(`  open() + bankCount: ${ms(open)} (${(open / list).toFixed(2)}x; at most 2x), ` +
    `a second open(): ${ms(median(times.again))}`);
  console.log(`  open() + every bank's entries through bank(i): ${ms(all)} (${(all / list).toFixed(2)}x; ` +
    `at most 3x), of which bank(i) ${ms(median(times.banks))}`);
  // With VANTREL_BENCH_RESULTS=FILE, the figures the docs quote, appended as
  // "KEY VALUE" lines for tools/check_figures.py.
  if (process.env.VANTREL_BENCH_RESULTS) {
    appendFileSync(process.env.VANTREL_BENCH_RESULTS, [
      `npm.list_json_ms ${list}`, `npm.open_bankcount_ms ${open}`, `npm.open_bankcount_vs_json ${open / list}`,
      `npm.open_again_ms ${median(times.again)}`, `npm.every_bank_ms ${all}`, `npm.every_bank_vs_json ${all / list}`,
    ].map((line) => `${line}\n`).join(''));
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
