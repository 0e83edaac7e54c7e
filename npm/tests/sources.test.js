// Every kind of source the package takes in Node gives the same archive, the
// one vantrel-list and the console list, whether opened off the main thread
// or with openSync(); Blobs, which Node cannot read synchronously, and
// anything else are refused with a TypeError that says so.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, createReadStream, readFileSync, writeFileSync } from 'node:fs';
import { open as openHandle } from 'node:fs/promises';
import { join } from 'node:path';
import { Readable } from 'node:stream';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { build, consoleReport, env, listJson, sample, scratch, vantrel } from './support.js';

const dir = scratch();
const path = join(dir, 'sample.big');
copyFileSync(sample, path);
const expected = { json: listJson('sample.big', { cwd: dir }), report: consoleReport(path) };

// A named pipe at fifo that a process of its own writes bytes into: first
// the part before at, then, once its standard input gives a line, the rest.
function pipeWriter(fifo, bytes, at = bytes.length) {
  assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
  const writer = spawn(process.execPath, ['-e', `
    const fs = require('node:fs');
    const bytes = Buffer.from(process.argv[2], 'base64');
    const fd = fs.openSync(process.argv[1], 'w');
    fs.writeSync(fd, bytes.subarray(0, ${at}));
    process.stdin.once('data', () => { fs.writeSync(fd, bytes.subarray(${at})); fs.closeSync(fd); process.exit(0); });
  `, fifo, bytes.toString('base64')], { stdio: ['pipe', 'inherit', 'inherit'] });
  return { goOn: () => writer.stdin.end('\n'), done: new Promise((resolve) => writer.on('exit', resolve)) };
}

const bytes = () => readFileSync(path);
const handles = [];
let pipes = 0;
// Each kind, and whether openSync() reads it too.
const streams = [
  ['a file\'s read stream', () => createReadStream(path)],
  ['a stream of one byte a chunk', () => Readable.from(Array.from(bytes(), (byte) => Buffer.from([byte])))],
  ['a child\'s standard output', () => spawn('cat', [path]).stdout],
];
const kinds = [
  ['a path', () => path],
  ['a file: URL', () => pathToFileURL(path)],
  ['a FileHandle', async () => {
    const handle = await openHandle(path);
    handles.push(handle);
    return handle;
  }],
  ['a Buffer', bytes],
  ['a Uint8Array', () => new Uint8Array(bytes())],
  ['an ArrayBuffer', () => new Uint8Array(bytes()).buffer],
  ['a SharedArrayBuffer', () => {
    const shared = new SharedArrayBuffer(bytes().length);
    new Uint8Array(shared).set(bytes());
    return shared;
  }],
  ['a DataView inside a larger buffer', () => {
    const buffer = new ArrayBuffer(bytes().length + 64);
    new Uint8Array(buffer, 32).set(bytes());
    return new DataView(buffer, 32, bytes().length);
  }],
  ['a named pipe, read forward', () => {
    pipes += 1;
    const fifo = join(dir, `pipe-${pipes}`);
    pipeWriter(fifo, bytes()).goOn();
    return fifo;
  }],
];

test('every kind of source lists as the console and vantrel-list do', async () => {
  const openings = [vantrel.open, async (source) => (await vantrel.openHeader(source)).readBanks()];
  for (const [kind, make, ways] of [...kinds.map(([kind, make]) => [kind, make, [...openings, vantrel.openSync]]),
    ...streams.map(([kind, make]) => [kind, make, openings])]) {
    for (const opening of ways) {
      const archive = await opening(await make());
      assert.equal(archive.json('sample.big'), expected.json, kind);
      assert.deepEqual(archive.report(), new Uint8Array(expected.report), kind);
      archive.close();
    }
  }
  // A FileHandle stays its owner's, open.
  for (const handle of handles) {
    assert.equal((await handle.read(Buffer.alloc(4), 0, 4, 0)).bytesRead, 4);
    await handle.close();
  }
});

test('json() names the file as opened, unless given a name, as a string or as bytes', async () => {
  const named = (archive) => JSON.parse(archive.json()).file;
  assert.equal(named(await vantrel.open(path)), path);
  assert.equal(named(await vantrel.open(pathToFileURL(path))), path);
  assert.equal(named(await vantrel.open(bytes())), '');
  const archive = await vantrel.open(bytes());
  assert.equal(archive.json('sample.big'), expected.json);
  assert.equal(archive.json(new TextEncoder().encode('sample.big')), expected.json);
  // A name whose bytes are not UTF-8, as vantrel-list writes it.
  const odd = Buffer.from('caf\xe9.big', 'latin1');
  copyFileSync(path, Buffer.concat([Buffer.from(`${dir}/`), odd]));
  const listed = spawnSync('sh', ['-c', 'exec "$0" --json -- caf*', env('VANTREL_LIST')], { cwd: dir });
  assert.match(listed.stdout.toString(), /"file_hex": "636166e92e626967"/);
  assert.equal(archive.json(odd), listed.stdout.toString());
});

test('csv() is what vantrel-list --csv prints, and each bank says where its entry stands', async () => {
  const names = ['a'.repeat(70), '', '=x,"\xff', 'caf\xc3\xa9', 'b'.repeat(5000),
    ...Array.from({ length: 1500 }, (_, index) => `bank${index}`)];
  const bytes = Buffer.concat([build.header(16), build.bankTable(names)]);
  writeFileSync(join(dir, 'odd.big'), bytes);
  const listed = spawnSync(env('VANTREL_LIST'), ['--csv', 'odd.big'], { cwd: dir });
  assert.equal(listed.status, 0);
  // Here, off the main thread, and here from a path.
  for (const archive of [await vantrel.open(bytes), await vantrel.open(join(dir, 'odd.big')),
    vantrel.openSync(join(dir, 'odd.big'))]) {
    assert.equal(archive.csv('odd.big'), listed.stdout.toString());
    let at = 20;
    for (const [index, name] of names.entries()) {
      const bank = archive.bank(index);
      assert.deepEqual([bank.offset, bank.storedNameSize], [at, name.length], `bank ${index}`);
      assert.deepEqual(bytes.subarray(at, at + bank.nameBytes.length), Buffer.from(bank.nameBytes));
      at += name.length + 22;
    }
    archive.close();
  }
});

test('the header comes before the table: a pipe whose table has not arrived', async () => {
  const fifo = join(dir, 'slow');
  const writer = pipeWriter(fifo, bytes(), 16);
  const archive = await vantrel.openHeader(fifo);
  assert.deepEqual(archive.header, { signature: 'BIGB', version: 2, bankAddress: 16, unknown: 7 });
  assert.equal(archive.bankCount, 0);
  writer.goOn();
  assert.equal(await archive.readBanks(), archive);
  assert.equal(archive.bankCount, 3);
  // Read once: a second call reads nothing.
  await archive.readBanks();
  assert.equal(archive.json('sample.big'), expected.json);
  await writer.done;
});

test('a Blob or a File, which Node cannot read a slice at a time, is refused with the reason', async () => {
  for (const blob of [new Blob([bytes()]), new File([bytes()], 'sample.big')]) {
    for (const opening of [vantrel.open, vantrel.openHeader]) {
      await assert.rejects(opening(blob), { name: 'TypeError', message: /FileReaderSync, which only a worker has/ });
    }
  }
});

test('anything else is no source', async () => {
  for (const source of [42, null, undefined, true, {}, [0x42, 0x49, 0x47, 0x42], Symbol('file')]) {
    await assert.rejects(vantrel.open(source), { name: 'TypeError', message: /open\(\) takes a Uint8Array/ });
    assert.throws(() => vantrel.openSync(source), { name: 'TypeError', message: /open\(\) takes a Uint8Array/ });
  }
  // A stream cannot be read without waiting for it.
  assert.throws(() => vantrel.openSync(createReadStream(path)), { name: 'TypeError', message: /not ReadStream/ });
});

test('open() waits for a pipe off the main thread: the event loop goes on meanwhile', async () => {
  const fifo = join(dir, 'waiting');
  const writer = pipeWriter(fifo, bytes(), 16);
  let settled = false;
  const opened = vantrel.open(fifo).finally(() => {
    settled = true;
  });
  // Timers run while the table has not come: nothing blocks this thread.
  for (let tick = 0; tick < 5; tick += 1) await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(settled, false);
  writer.goOn();
  const archive = await opened;
  assert.equal(archive.json('sample.big'), expected.json);
  archive.close();
  await writer.done;
});

test('archives at once keep their banks apart', async () => {
  const archiveOf = (prefix) => build.archive(build.names(3000, prefix));
  const [first, second] = await Promise.all([vantrel.open(archiveOf('one_')), vantrel.open(archiveOf('two_'))]);
  for (const index of [0, 2999, 1024, 5, 2048, 1023]) {
    assert.equal(first.bank(index).name, `one_${index}`);
    assert.equal(second.bank(index).name, `two_${index}`);
  }
  first.close();
  assert.equal(second.bank(1500).name, 'two_1500');
  second.close();
});
