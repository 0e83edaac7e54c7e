// Puts the module together: vantrel-module.js, one ES module that holds the
// compiled library's JavaScript (Emscripten's ES module), its WebAssembly as
// base64, and the module's JavaScript side (JsEntry.js), whose exports are
// the module's. The npm package ships it, and the page inlines it in its
// worker.
//   node MakeModule.mjs --core vantrel-core.js --wasm vantrel-core.wasm
//                       --entry JsEntry.js --out vantrel-module.js
import { readFileSync, writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

const { values: arg } = parseArgs({
  options: {
    core: { type: 'string' }, wasm: { type: 'string' }, entry: { type: 'string' }, out: { type: 'string' },
  },
});

// Emscripten's module ends by exporting its factory; the module's own
// exports are the JavaScript side's.
const core = readFileSync(arg.core, 'utf8').trimEnd();
const factoryExport = 'export default createVantrel;';
if (!core.endsWith(factoryExport)) throw new Error(`${arg.core} does not end with ${factoryExport}`);

writeFileSync(arg.out, [
  '// The Vantrel reader compiled to WebAssembly, with its JavaScript side. Made by the build: do not edit.',
  core.slice(0, -factoryExport.length).trimEnd(),
  `const WASM_BASE64 = '${readFileSync(arg.wasm).toString('base64')}';`,
  readFileSync(arg.entry, 'utf8'),
].join('\n'));
