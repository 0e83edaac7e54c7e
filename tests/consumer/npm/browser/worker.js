// The worker's side: opens each File it is given with the package, as a
// File and as its bytes, and checks it against what the programs gave for
// it, which it fetches from the cases/ folder beside the page.
import * as vantrel from '../node_modules/vantrel/index.js';
import { checkArchive, checkNames } from '../checks.js';

const fetched = async (name) => {
  const response = await fetch(new URL(`../cases/${name}`, import.meta.url));
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
};
const text = async (name) => new TextDecoder().decode(await fetched(name));
const hex = (bytes) => Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');

const tasks = {
  // Every File against its FILE.json and FILE.report: the problems found.
  async corpus({ files }) {
    const problems = [];
    for (const file of files) {
      const expected = { file: file.name, json: await text(`${file.name}.json`), report: await fetched(`${file.name}.report`) };
      for (const [kind, source] of [['a File', file], ['its bytes', new Uint8Array(await file.arrayBuffer())]]) {
        problems.push(...(await checkArchive(vantrel, source, expected)).map((problem) => `${file.name}, ${kind}: ${problem}`));
      }
    }
    return { problems };
  },
  // The hostile names against the name rules' table.
  async names({ files: [file] }) {
    return { problems: await checkNames(vantrel, file, await text('screen_names.tsv')) };
  },
  // What a large File lists as: its JSON line, the SHA-256 of its report,
  // or the failure's code and message.
  async large({ files: [file] }) {
    try {
      const archive = await vantrel.open(file);
      const report = hex(new Uint8Array(await crypto.subtle.digest('SHA-256', archive.report())));
      const json = archive.json();
      archive.close();
      return { json, report };
    } catch (error) {
      return { code: error.code, message: error.message };
    }
  },
};

self.onmessage = async ({ data }) => {
  try {
    self.postMessage(await tasks[data.task](data));
  } catch (error) {
    self.postMessage({ problems: [`the worker stopped: ${error?.stack ?? error}`] });
  }
};
