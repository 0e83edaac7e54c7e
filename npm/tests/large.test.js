// Archives of 2 GiB - 1, 2.5 GiB and 5 GiB, written with holes, open by their
// path at once and list as vantrel-list and the console list them, in a
// process whose memory the table bounds, not the file: each is opened in a
// process of its own, whose peak is set beside that of one that opened the
// sample.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { unlinkSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { build, consoleReport, listJson, packageDir, sample, scratch } from './support.js';

const dir = scratch();
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// What a process of its own makes of the archive at path: its JSON line as
// name, the hash of its report, and the process's peak memory in KiB.
function opened(path, name) {
  const script = `
    const { open } = await import(${JSON.stringify(pathToFileURL(join(packageDir, 'node.js')).href)});
    const { createHash } = await import('node:crypto');
    const archive = await open(process.argv[1]);
    const json = archive.json(process.argv[2]);
    const report = createHash('sha256').update(archive.report()).digest('hex');
    archive.close();
    process.stdout.write(JSON.stringify({ json, report, peakKiB: process.resourceUsage().maxRSS }));`;
  // A process of its own, not one of the test runner's.
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script, path, name], { encoding: 'utf8', env, maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, `${run.signal} ${run.error} ${run.stderr} ${run.stdout.slice(0, 300)}`);
  return JSON.parse(run.stdout);
}

test('archives past 2 and 4 GiB, by their path, in memory the table bounds', () => {
  const baseline = opened(sample, 'sample.big').peakKiB;
  for (const [label, size, parts] of build.largeArchives()) {
    const path = join(dir, 'large.big');
    build.writeSparse(path, size, parts);
    try {
      const got = opened(path, 'large.big');
      assert.equal(got.json, listJson('large.big', { cwd: dir }), label);
      assert.equal(got.report, sha256(consoleReport(path)), label);
      const moreMiB = (got.peakKiB - baseline) / 1024;
      assert.ok(moreMiB < 48, `${label}: ${moreMiB.toFixed(0)} MiB more than for the sample`);
    } finally {
      unlinkSync(path);
    }
  }
});
