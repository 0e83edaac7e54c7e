// Puts the page together: the HTML shell with its style, its module script,
// the worker's module (the library's module, vantrel-module.js, and the
// reader that lists through it, the npm package's archive.js, both as the
// package ships them; then the worker's script) and the shipped sample, all
// inline, under a Content-Security-Policy that allows exactly those inline
// parts and no connection at all.
//   node Assemble.mjs --dir DIR --module vantrel-module.js --reader archive.js
//                     --sample sample.big --out vantrel.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

const { values: arg } = parseArgs({
  options: {
    dir: { type: 'string' }, module: { type: 'string' }, reader: { type: 'string' }, sample: { type: 'string' }, out: { type: 'string' },
  },
});
const text = (path) => readFileSync(path, 'utf8');
const sha256 = (source) => `'sha256-${createHash('sha256').update(source, 'utf8').digest('base64')}'`;

// Inline text must not end its own element early.
function inline(source, closing, what) {
  if (source.toLowerCase().includes(closing) || source.includes('<!--')) {
    throw new Error(`${what} holds ${closing} and cannot be inlined`);
  }
  return source;
}

// The reader imports the module, which stands before it in the worker's one
// module: its import line goes, and nothing else of it changes.
const readerImport = "import { blobSource, bytesSource, joinPieces, loadVantrel } from './vantrel-module.js';\n";
const reader = text(arg.reader);
if (reader.split(readerImport).length !== 2) throw new Error(`${arg.reader} does not import the module once as expected`);

const worker = inline([text(arg.module), reader.replace(readerImport, ''), text(join(arg.dir, 'worker.js'))].join('\n'),
  '</script', 'the worker');
const script = inline([
  `const SAMPLE_BASE64 = '${readFileSync(arg.sample).toString('base64')}';`,
  text(join(arg.dir, 'page.js')),
].join('\n'), '</script', 'the page script');
const style = inline(text(join(arg.dir, 'page.css')), '</style', 'the style');

// The worker is a module started from a data: address of its inline text; it
// inherits this policy, and compiles the WebAssembly under 'wasm-unsafe-eval'.
const policy = [
  "default-src 'none'",
  `script-src ${sha256(script)} 'wasm-unsafe-eval'`,
  'worker-src data:',
  `style-src ${sha256(style)}`,
  "img-src 'none'",
  "connect-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const parts = { POLICY: policy, STYLE: style, SCRIPT: script, WORKER: worker };
const page = text(join(arg.dir, 'shell.html')).replace(/@@(POLICY|STYLE|SCRIPT|WORKER)@@/g,
  (_, name) => parts[name]);
writeFileSync(arg.out, page);
