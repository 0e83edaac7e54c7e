// Every code of the library's, each with the console's message, as
// vantrel-list --json gives it for the same file, and with the header when
// the table failed after the header had been read.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { open as openHandle } from 'node:fs/promises';
import { join } from 'node:path';
import { test } from 'node:test';
import { build, listJson, sample, scratch, vantrel } from './support.js';

const dir = scratch();
const { countOnly, emptyTableSize, header, int32, writeSparse } = build;
const headerOf = (bankAddress) => ({ signature: 'BIGB', version: 1, bankAddress, unknown: 0 });
// A file of the case's: bytes, or a sparse file of size bytes holding parts.
const file = (name, { bytes, size, parts }) => {
  const path = join(dir, name);
  if (bytes) writeFileSync(path, bytes);
  else writeSparse(path, size, parts);
  return path;
};

// code, the case, its file (or a source of its own and the file that lists
// the same), the header the failure carries, and the address space that
// vantrel-list is given for the same failure.
const cases = [
  ['open', 'no such file', { path: join(dir, 'missing.big') }, null],
  ['open', 'a FileHandle closed', {
    path: join(dir, 'missing.big'),
    source: async () => {
      const handle = await openHandle(sample);
      await handle.close();
      return handle;
    },
  }, null],
  ['io', 'fewer than 16 bytes', { path: file('short.big', { bytes: header(16).subarray(0, 10) }) }, null],
  ['io', 'a directory, whose reads fail', { path: dir }, null],
  ['not_bigb', 'another signature', { path: file('other.big', { bytes: Buffer.from('BIGCxxxxxxxxxxxx20') }) }, null],
  ['bad_table_address', 'a table past the end', { path: file('address.big', { bytes: header(1000) }) }, headerOf(1000)],
  ['table_truncated', 'more banks than follow',
    { path: file('truncated.big', { bytes: Buffer.concat([header(16), int32(5)]) }) }, headerOf(16)],
  // 160,000,000 banks of empty names: 3.5 GB of file, which 28 bytes a bank
  // in 4 GiB of memory cannot hold.
  ['out_of_memory', 'a table larger than memory', {
    path: file('huge.big', { size: emptyTableSize(160000000), parts: countOnly(160000000) }),
    limitKiB: 2 * 1024 * 1024,
  }, headerOf(16)],
];

test('every code, with the console\'s message, and the header once it was read', async () => {
  const seen = new Set();
  for (const [code, label, { path, source, limitKiB }, expectedHeader] of cases) {
    const { error: message } = JSON.parse(listJson(path, { limitKiB }));
    for (const opening of [vantrel.open, async (opened) => (await vantrel.openHeader(opened)).readBanks()]) {
      await assert.rejects(opening(source ? await source() : path), (error) => {
        assert.ok(error instanceof vantrel.VantrelError, label);
        assert.ok(error instanceof Error, label);
        assert.equal(error.name, 'VantrelError', label);
        assert.deepEqual([error.code, error.message, error.header], [code, message, expectedHeader], label);
        return true;
      });
    }
    seen.add(code);
  }
  assert.equal(seen.size, 7 - 1, 'every code but argument, which the next test has');
});

test('a file that does not open, or cannot be read, has Node\'s errno, syscall and path, and its reason as the cause', async () => {
  const missing = join(dir, 'missing.big');
  const cases = [
    [missing, { code: 'open', errno: -2, syscall: 'open', path: missing }, 'ENOENT'],
    [dir, { code: 'io', errno: -21, syscall: 'read', path: undefined }, 'EISDIR'],
  ];
  for (const [path, fields, reason] of cases) {
    for (const opening of [vantrel.open, async (source) => vantrel.openSync(source)]) {
      await assert.rejects(opening(path), (error) => {
        assert.ok(error instanceof vantrel.VantrelError);
        assert.deepEqual({ code: error.code, errno: error.errno, syscall: error.syscall, path: error.path }, fields);
        assert.equal(error.cause?.code, reason);
        return true;
      });
    }
  }
  // Bytes have no system reason.
  const short = await vantrel.open(header(16).subarray(0, 10)).catch((error) => error);
  assert.deepEqual([short.code, 'errno' in short, 'syscall' in short, 'path' in short], ['io', false, false, false]);
});

test('a call the archive is not ready for is "argument"', async () => {
  const argument = (label) => (error) => {
    assert.ok(error instanceof vantrel.VantrelError, label);
    assert.equal(error.code, 'argument', label);
    assert.ok(error.message.length > 0, label);
    assert.equal(error.header, null, label);
    return true;
  };
  const unread = await vantrel.openHeader(sample);
  assert.throws(() => unread.report(), argument('report() before the table'));
  assert.throws(() => unread.json(), argument('json() before the table'));
  assert.throws(() => unread.csv(), argument('csv() before the table'));
  assert.throws(() => unread.bank(0), RangeError, 'no bank before the table');
  const closed = await vantrel.open(sample);
  closed.close();
  for (const [label, call] of [
    ['bank()', () => closed.bank(0)],
    ['banks()', () => closed.banks().next()],
    ['report()', () => closed.report()],
    ['json()', () => closed.json()],
    ['csv()', () => closed.csv()],
  ]) {
    assert.throws(call, argument(`${label} after close()`));
  }
  await assert.rejects(closed.readBanks(), argument('readBanks() after close()'));
  unread.close();
});

test('a bank past the table is a RangeError, an index that is not an integer a TypeError', async () => {
  const archive = await vantrel.open(sample);
  for (const index of [-1, 3, 2 ** 32]) assert.throws(() => archive.bank(index), RangeError, String(index));
  for (const index of [1.5, Number.NaN, '0', 1n, null, undefined, Infinity]) {
    assert.throws(() => archive.bank(index), TypeError, String(index));
  }
  assert.equal(archive.bank(2).name, 'voices');
  archive.close();
});
