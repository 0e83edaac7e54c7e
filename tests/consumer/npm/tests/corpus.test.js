// The package, installed from its tarball, in Node: every archive of the
// corpus, opened by its path and from its bytes, gives what vantrel-list
// --json and the console give for it; the hostile names are read by the name
// rules' table.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import * as vantrel from 'vantrel';
import { checkArchive, checkNames } from '../checks.js';
import { writeCases } from './fixtures.js';

const dir = mkdtempSync(join(tmpdir(), 'vantrel-consumer-'));
after(() => rmSync(dir, { recursive: true, force: true }));
const { cases, nameTable } = writeCases(dir);

const sources = [
  ['its path', (path) => path],
  ['its bytes', (path) => new Uint8Array(readFileSync(path))],
];

for (const { name, path, expected } of cases) {
  test(name, async () => {
    for (const [kind, source] of sources) {
      assert.deepEqual(await checkArchive(vantrel, source(path), expected), [], `${name}, from ${kind}`);
    }
  });
}

test('the hostile names: stored, on a screen and in JSON, as the name rules\' table has them', async () => {
  const { path } = cases.find(({ name }) => name === 'hostile_names');
  assert.deepEqual(await checkNames(vantrel, path, nameTable), []);
});
