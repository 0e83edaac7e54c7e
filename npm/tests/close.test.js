// close() frees what the library holds, and whatever was taken from the
// archive stays as it was, whatever the module's memory holds next.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { build, sample, vantrel } from './support.js';

const names = (count) => build.names(count, 'kept_name_');

test('records, the report and the JSON taken before close() stay valid after it', async () => {
  const archive = await vantrel.open(build.archive(names(5000)));
  const taken = { header: archive.header, count: archive.bankCount, banks: [...archive.banks()],
    report: archive.report(), json: archive.json('kept.big') };
  const copy = structuredClone(taken);
  archive.close();
  archive.close();
  // The memory the archive held is taken by others.
  for (let round = 0; round < 3; round += 1) {
    const other = await vantrel.open(build.archive(names(5000).map((name) => name.toUpperCase())));
    other.bank(4999);
    other.report();
    other.close();
  }
  assert.deepEqual(taken, copy);
  assert.equal(taken.banks[4321].name, 'kept_name_4321');
  assert.deepEqual(archive.header, copy.header);
  assert.equal(archive.bankCount, 5000);
  assert.equal(archive.screenName(taken.banks[0]), 'kept_name_0');
});

test('Symbol.dispose and Symbol.asyncDispose close, the latter once the reading thread has let go of the archive', async () => {
  const sync = vantrel.openSync(sample);
  sync[Symbol.dispose]();
  assert.throws(() => sync.bank(0), { code: 'argument' });
  const threaded = await vantrel.open(sample);
  await threaded[Symbol.asyncDispose]();
  assert.throws(() => threaded.report(), { code: 'argument' });
  assert.equal(threaded.bankCount, 3);
});

test('an archive opened through the header alone, closed before its table', async () => {
  const archive = await vantrel.openHeader(sample);
  const { header } = archive;
  archive.close();
  assert.deepEqual(archive.header, header);
  assert.equal(archive.bankCount, 0);
});
