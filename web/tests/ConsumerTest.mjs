// The consumer project's checks in Chromium, from a worker, as a page that
// uses the installed package runs them: the project (its folder, with the
// package in node_modules) and the archives with what the programs gave for
// them are served from this process on the loopback address, and the
// archives are chosen in the page's file input, so that the worker reads
// each File a slice at a time. Archives of 2 GiB - 1, 2.5 GiB and 5 GiB,
// written with holes, open as Files in memory that the table bounds, each
// in a browser of its own. The examples of docs/npm.md run in the project,
// the one for Node in Node and the one for a worker in a worker.
// Environment (set by CTest): VANTREL_CONSUMER (the project's folder, the
// package installed), VANTREL_CHROMIUM, VANTREL_NODE_MODULES,
// VANTREL_SOURCE_DIR, and what the project's fixtures take
// (VANTREL_CORPUS, VANTREL_LIST, VANTREL_EXE).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, createReadStream, mkdtempSync, readFileSync, rmSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { rendererPeakKiB } from './RendererMemory.mjs';
import { countOnly, emptyTableSize, largeArchives, writeSparse } from '../../tests/support/ArchiveBuilder.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests run through CTest)`);
  return value;
};
const require = createRequire(join(env('VANTREL_NODE_MODULES'), 'index.js'));
const { chromium } = require('playwright-core');
const consumer = env('VANTREL_CONSUMER');
const { writeCases } = await import(pathToFileURL(join(consumer, 'tests/fixtures.js')).href);

const GiB = 2 ** 30;
const work = mkdtempSync(join(tmpdir(), 'vantrel-consumer-web-'));
const { cases } = writeCases(work);

// The code block after the line "<!-- ci: NAME -->" of docs/npm.md, and the
// block after that one.
function docBlocks(name) {
  const text = readFileSync(join(env('VANTREL_SOURCE_DIR'), 'docs/npm.md'), 'utf8');
  const after = text.slice(text.indexOf(`<!-- ci: ${name} -->\n`));
  const blocks = [...after.matchAll(/^```[a-z]*\n([^]*?)^```$/gm)].map((match) => match[1]);
  assert.ok(blocks.length >= 2, `docs/npm.md: no code after <!-- ci: ${name} -->`);
  return blocks;
}
// The worker of docs/npm.md, served as /docs/worker.js: the package by its
// address, as a page without a bundler imports it.
const docsWorker = docBlocks('npm-worker')[0].replace("from 'vantrel'", "from '/node_modules/vantrel/index.js'");

// Serves the project at /, the archives at /cases/, nothing outside them,
// and the worker of docs/npm.md.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json' };
const server = createServer((request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  if (path === '/docs/worker.js') {
    response.writeHead(200, { 'content-type': 'text/javascript' }).end(docsWorker);
    return;
  }
  const [root, rest] = path.startsWith('/cases/') ? [work, path.slice('/cases/'.length)] : [consumer, path];
  const file = normalize(join(root, rest));
  if (!file.startsWith(root + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const launch = () => chromium.launch({ executablePath: env('VANTREL_CHROMIUM'), args: launchArgs });
let browser;
const requests = [];
const problems = [];

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
});

// The project's page, in context, with files chosen.
async function pageWith(context, files) {
  const page = await context.newPage();
  page.on('request', (request) => requests.push(request.url()));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(`${origin}/browser/index.html`);
  await page.setInputFiles('#files', files);
  return page;
}

test('every archive of the corpus, as a File and as its bytes, in a worker', async () => {
  const page = await pageWith(browser, cases.map(({ path }) => path));
  const { problems: found } = await page.evaluate(() => window.inWorker({ task: 'corpus' }));
  assert.deepEqual(found, []);
  await page.close();
});

test('the hostile names: stored, on a screen and in JSON, as the name rules\' table has them', async () => {
  const page = await pageWith(browser, [cases.find(({ name }) => name === 'hostile_names').path]);
  assert.deepEqual((await page.evaluate(() => window.inWorker({ task: 'names' }))).problems, []);
  await page.close();
});

test('a page\'s own thread reads no Blob, and no path, and says so', async () => {
  const page = await pageWith(browser, []);
  const said = await page.evaluate(() => window.onThisThread());
  assert.match(said.blob, /^TypeError: .*FileReaderSync, which only a worker has; call open\(\) from a worker/);
  assert.match(said.path, /^TypeError: .*in Node a path/);
  await page.close();
});

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

test('archives past 2 and 4 GiB, and a table too large, as Files, in memory the table bounds', async () => {
  const large = [
    ...largeArchives(),
    // 160,000,000 banks: more than 4 GiB of records.
    ['a table too large', emptyTableSize(160000000), countOnly(160000000)],
  ];
  // A browser of its own for each, so that the peaks are this page's alone.
  const peak = async (files, then) => {
    const own = await launch();
    try {
      const page = await pageWith(own, files);
      const answer = await then(page);
      return { kib: rendererPeakKiB(), answer };
    } finally {
      await own.close();
    }
  };
  // The page with the module started, on the smallest archive.
  const sample = cases.find(({ name }) => name === 'sample').path;
  const blank = await peak([sample], (page) => page.evaluate(() => window.inWorker({ task: 'large' })));
  for (const [label, size, parts] of large) {
    const path = join(work, 'large.big');
    writeSparse(path, size, parts);
    try {
      const listed = spawnSync(env('VANTREL_LIST'), ['--json', '--', 'large.big'], { cwd: work, maxBuffer: 1 << 30 });
      const { kib, answer } = await peak([path], (page) => page.evaluate(() => window.inWorker({ task: 'large' })));
      if (answer.code) {
        // Memory that runs out: the console's message, which vantrel-list
        // gives in an address space of 2 GiB.
        const limited = spawnSync('sh', ['-c', 'ulimit -v 2097152 && exec "$0" --json -- large.big',
          env('VANTREL_LIST')], { cwd: work });
        assert.deepEqual(answer, { code: 'out_of_memory', message: JSON.parse(limited.stdout).error }, label);
      } else {
        assert.equal(answer.json, listed.stdout.toString('utf8'), label);
        const printed = spawnSync(env('VANTREL_EXE'), [], { cwd: work, input: 'large.big\n', maxBuffer: 1 << 30 }).stdout;
        assert.equal(answer.report, sha256(printed.subarray(printed.indexOf(0x0a) + 1)), label);
      }
      const mib = (kib - blank.kib) / 1024;
      assert.ok(mib < 96, `${label}: the page took ${mib.toFixed(0)} MiB more than for the sample`);
    } finally {
      unlinkSync(path);
    }
  }
});

test('the examples of docs/npm.md, in Node (as an ES module and from require) and in a worker, list the sample', async () => {
  const sample = cases.find(({ name }) => name === 'sample');
  const [node, printed] = docBlocks('npm-node');
  const script = join(consumer, 'docs-example.mjs');
  writeFileSync(script, node);
  const folder = mkdtempSync(join(work, 'docs-'));
  copyFileSync(sample.path, join(folder, 'sample.big'));
  const run = spawnSync(process.execPath, [script], { cwd: folder, encoding: 'utf8' });
  assert.deepEqual([run.status, run.stdout, run.stderr], [0, printed, '']);
  const [required, requiredPrinted] = docBlocks('npm-require');
  const commonJs = join(consumer, 'docs-example.cjs');
  writeFileSync(commonJs, required);
  const loaded = spawnSync(process.execPath, [commonJs], { cwd: folder, encoding: 'utf8' });
  assert.deepEqual([loaded.status, loaded.stdout, loaded.stderr], [0, requiredPrinted, '']);

  const page = await pageWith(browser, [sample.path]);
  const answer = await page.evaluate(() => new Promise((resolve) => {
    const worker = new Worker('/docs/worker.js', { type: 'module' });
    worker.onmessage = ({ data }) => resolve(data);
    worker.postMessage(document.getElementById('files').files[0]);
  }));
  const line = JSON.parse(sample.expected.json);
  assert.deepEqual(answer, {
    header: { signature: 'BIGB', version: line.version, bankAddress: line.bank_address, unknown: line.unknown },
    banks: line.banks.map(({ name, id }) => ({ name, id })),
  });
  await page.close();
});

test('the browser asked for nothing but the project\'s own files, and reported no problem', () => {
  assert.ok(requests.length > 0);
  assert.deepEqual(requests.filter((url) => !url.startsWith(`${origin}/`)), []);
  assert.deepEqual(problems, []);
});
