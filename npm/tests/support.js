// What the package's own tests share: the package as the build lays it out,
// scratch folders, the archive builder, and what vantrel-list and the
// console give for a file. Environment (set by CTest): VANTREL_NPM_PACKAGE
// (the package's folder), VANTREL_LIST, VANTREL_EXE and VANTREL_SOURCE_DIR.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';

export function env(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the tests run through CTest)`);
  return value;
}

export const packageDir = env('VANTREL_NPM_PACKAGE');
export const vantrel = await import(pathToFileURL(join(packageDir, 'node.js')).href);
export const build = await import(pathToFileURL(join(env('VANTREL_SOURCE_DIR'), 'tests/support/ArchiveBuilder.mjs')).href);
export const sample = join(env('VANTREL_SOURCE_DIR'), 'examples/sample.big');

// A folder of the test's own, removed when the test's process ends.
export function scratch() {
  const dir = mkdtempSync(join(tmpdir(), 'vantrel-npm-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

function run(command, args, options = {}) {
  const done = spawnSync(command, args, { maxBuffer: 1 << 30, ...options });
  if (done.error) throw done.error;
  return done;
}

// The line vantrel-list --json prints for path, named as given; limitKiB
// limits its address space.
export function listJson(path, { cwd, limitKiB } = {}) {
  const list = env('VANTREL_LIST');
  const done = limitKiB
    ? run('sh', ['-c', `ulimit -v ${limitKiB} && exec "$0" --json -- "$1"`, list, path], { cwd })
    : run(list, ['--json', '--', path], { cwd });
  return done.stdout.toString('utf8');
}

// The console's report of the file at path: all it prints after its prompt
// line, the file's name typed in its own folder.
export function consoleReport(path) {
  const printed = run(env('VANTREL_EXE'), [], { cwd: dirname(path), input: `${basename(path)}\n` }).stdout;
  return printed.subarray(printed.indexOf(0x0a) + 1);
}
