// A reading thread that ends however it ends (killed, its own exit, a failure
// nothing catches) never leaves a call waiting: the call pending then and
// every call after settle with a VantrelError whose cause is the thread's end.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PassThrough } from 'node:stream';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { build, packageDir, sample, scratch, vantrel } from './support.js';

const { tableOf } = await import(pathToFileURL(join(packageDir, 'archive.js')).href);
const endThread = (archive, how) => tableOf(archive).end(how);

const COUNT = 40000; // more banks than one copy from the thread takes
const file = join(scratch(), 'threads.big');
writeFileSync(file, build.archive(build.names(COUNT)));

const ended = (error) => error instanceof vantrel.VantrelError && error.code === 'io' && error.cause instanceof Error;

// The calls after the end, on an archive whose first chunk was taken.
async function laterCallsFail(archive) {
  assert.throws(() => archive.json(), ended);
  assert.throws(() => archive.bank(COUNT - 1), ended);
  assert.equal(archive.bank(1).name, 'bank_1');
  await archive[Symbol.asyncDispose]();
  assert.throws(() => archive.report(), { code: 'argument' });
}

for (const how of ['exit', 'throw']) {
  test(`a thread that ends (${how}) while report() waits for it`, async () => {
    const archive = await vantrel.open(file);
    assert.equal(archive.bank(0).name, 'bank_0');
    endThread(archive, how);
    assert.throws(() => archive.report(), ended);
    await laterCallsFail(archive);
  });
}

test('a thread killed while readBanks() waits for a stream, and the calls after', async () => {
  const stream = new PassThrough();
  stream.write(build.header(16));
  const archive = await vantrel.openHeader(stream);
  const reading = archive.readBanks();
  endThread(archive, 'kill');
  await assert.rejects(reading, ended);
  await assert.rejects(archive.readBanks(), ended);
  archive.close();
  stream.destroy();
});

test('an open() after threads ended reads as ever, and threads are used again', async () => {
  for (let round = 0; round < 4; round += 1) {
    const archive = await vantrel.open(sample);
    assert.equal(archive.bankCount, 3);
    assert.match(archive.json(), /"music"/);
    await archive[Symbol.asyncDispose]();
  }
});
