// The page's side: hands the chosen Files to the worker, which opens them
// with the package, and tries what a page's own thread cannot do.
import { open } from '../node_modules/vantrel/index.js';

const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });

// What the worker answers to task, for the Files chosen.
window.inWorker = (task) => new Promise((resolve) => {
  worker.onmessage = ({ data }) => resolve(data);
  worker.postMessage({ ...task, files: [...document.getElementById('files').files] });
});

// What open() says on this thread to a Blob and to a path.
window.onThisThread = async () => {
  const refusal = (source) => open(source).then(() => 'opened', (error) => `${error.name}: ${error.message}`);
  return { blob: await refusal(new Blob([new Uint8Array(16)])), path: await refusal('music.big') };
};
