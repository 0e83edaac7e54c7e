// The archives the consumer's tests open, and what the programs make of
// them: vantrel-corpus writes them into a folder, and beside each archive
// FILE it writes FILE.json, the line vantrel-list --json prints for it, and
// FILE.report, the console's report (all it prints after its prompt line).
// The programs come from the environment, which CTest sets: VANTREL_CORPUS,
// VANTREL_LIST and VANTREL_EXE.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const program = (name) => {
  const path = process.env[name];
  if (!path) throw new Error(`${name} is not set (the tests run through CTest)`);
  return path;
};

function run(command, args, options) {
  const done = spawnSync(command, args, { maxBuffer: 1 << 30, ...options });
  if (done.error) throw done.error;
  return done;
}

// Writes the archives into dir; returns them as { name, file, path, expected }
// with expected as checks.js takes it, and the name rules' table
// (screen_names.tsv's text, as checkNames takes it).
export function writeCases(dir) {
  if (run(program('VANTREL_CORPUS'), [dir], { stdio: 'inherit' }).status !== 0) {
    throw new Error('vantrel-corpus failed');
  }
  const cases = readFileSync(join(dir, 'cases.tsv'), 'utf8').trim().split('\n').map((line) => {
    const [file, name] = line.split('\t');
    const json = run(program('VANTREL_LIST'), ['--json', '--', file], { cwd: dir }).stdout.toString('utf8');
    const printed = run(program('VANTREL_EXE'), [], { cwd: dir, input: `${file}\n` }).stdout;
    const report = printed.subarray(printed.indexOf(0x0a) + 1);
    writeFileSync(join(dir, `${file}.json`), json);
    writeFileSync(join(dir, `${file}.report`), report);
    return { name, file, path: join(dir, file), expected: { file, json, report } };
  });
  return { cases, nameTable: readFileSync(join(dir, 'screen_names.tsv'), 'utf8') };
}
