// The thread that keeps Node's reading threads (thread.js): it starts them,
// hands each the archive to open, keeps a few whose archives the caller has
// closed for the next open(), and watches them. Its own event loop is never
// blocked, so that when a reading thread ends, however it ends (an exit, a
// failure that nothing caught, terminate(), out of memory), it marks the
// signal of every archive the thread held at once: a caller's thread waiting
// there for an answer wakes, and its calls settle.
// It loads nothing of the package's but thread.js, so that it starts at once.
import { parentPort, Worker, workerData } from 'node:worker_threads';

// Reading threads kept, idle, for the opens to come.
const KEPT = 2;
// The value of an archive's signal[0] once its reading thread has ended.
const ENDED = 2;

const idle = [];
// Each reading thread's opens: those it has not let go of (id: signal), and
// those the caller has not closed; and whether it may serve another open.
const threads = new Map();

function start() {
  const reader = new Worker(new URL('./thread.js', import.meta.url), { execArgv: process.execArgv });
  const held = { opens: new Map(), inUse: new Set(), reusable: true };
  threads.set(reader, held);
  let failure = null;
  reader.on('message', (message) => {
    if (message.type !== 'idle') return;
    held.opens.delete(message.id);
    // A thread past those kept ends once it has let go of every archive.
    if (held.opens.size === 0 && held.inUse.size === 0 && !idle.includes(reader)) reader.terminate();
  });
  reader.on('error', (error) => {
    failure = error;
  });
  reader.once('exit', (code) => {
    threads.delete(reader);
    const at = idle.indexOf(reader);
    if (at >= 0) idle.splice(at, 1);
    // An Error crosses to the caller's thread with its name, message and stack.
    let error = failure ?? new Error(`vantrel: the thread that read the archive ended (exit code ${code})`);
    if (!(error instanceof Error)) error = new Error(`vantrel: the thread that read the archive failed: ${String(error)}`);
    for (const [id, signal] of held.opens) {
      Atomics.store(signal, 0, ENDED);
      Atomics.notify(signal, 0);
      parentPort.postMessage({ type: 'ended', id, error });
    }
  });
  return reader;
}

function threadOf(id) {
  for (const [reader, held] of threads) if (held.opens.has(id) || held.inUse.has(id)) return reader;
  return null;
}

// Hands the open to an idle thread, or to one started for it.
function open(message) {
  const reader = idle.pop() ?? start();
  const held = threads.get(reader);
  held.opens.set(message.id, message.signal);
  held.inUse.add(message.id);
  reader.postMessage(message, [message.port, message.replies, message.chunks]);
}

parentPort.on('message', (message) => {
  switch (message.type) {
    case 'open':
      open(message);
      return;
    // The caller is done with an open: its thread serves the next, unless it
    // may still be waiting for a read that never ends.
    case 'closing': {
      const reader = threadOf(message.id);
      if (!reader) return;
      const held = threads.get(reader);
      held.inUse.delete(message.id);
      held.reusable &&= message.reusable;
      if (held.inUse.size > 0 || idle.includes(reader)) return;
      if (held.reusable && idle.length < KEPT) idle.push(reader);
      else if (held.opens.size === 0) reader.terminate();
      return;
    }
    // The thread that serves an open killed, for the tests.
    case 'kill':
      threadOf(message.id)?.terminate();
      return;
    default:
  }
});

// The open this thread was started for.
if (workerData?.type === 'open') open(workerData);
