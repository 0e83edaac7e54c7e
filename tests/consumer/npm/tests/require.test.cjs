// The package from CommonJS, as require('vantrel') gives it in Node 20 and
// later: the same API as the ES module's.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const vantrel = require('vantrel');

test('require(\'vantrel\') gives the API', async () => {
  assert.deepEqual(Object.keys(vantrel).sort(), ['Archive', 'VantrelError', 'open', 'openHeader', 'openSync']);
  const archive = vantrel.openSync(new Uint8Array([0x42, 0x49, 0x47, 0x42, 1, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]));
  assert.equal(archive.bankCount, 0);
  archive.close();
  await assert.rejects(vantrel.open('missing.big'), vantrel.VantrelError);
});
