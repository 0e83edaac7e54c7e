// The package's entry for Node: every source the entry for other hosts takes
// (index.js), and a file's path (a string or a file: URL), a FileHandle of
// node:fs/promises or a readable stream. open() and openHeader() read a path,
// a FileHandle or a stream in a reading thread (thread.js, kept by
// keeper.js and used again for the opens after), whose library
// holds the archive, so that the event loop goes on while a large table is
// read: the Archive reads the thread's records, copied over a chunk at a time
// as it asks for them, and asks the thread for the report and the JSON.
// openSync() reads in the caller's thread and blocks it, for scripts.
import { MessageChannel, receiveMessageOnPort, Worker } from 'node:worker_threads';
import {
  archiveOf, libraryLayout, noSource, openArchive, openArchiveSync, openFailure, readFailure,
} from './archive.js';
import {
  errorOf, failureFrom, fileSource, isHandle, isStream, pathOf, plainError,
} from './files.js';

export { Archive, VantrelError } from './archive.js';

const NAMED = 'a Uint8Array, an ArrayBuffer, a path, a FileHandle or a readable stream';
const NAMED_SYNC = 'a Uint8Array, an ArrayBuffer, a path or a FileHandle';
// Banks copied over from the thread at a time: each copy waits for the thread.
const CHUNK = 16384;
// Bytes of a stream sent to the thread and not yet read there, past which the
// stream is paused.
const STREAM_AHEAD = 16 * 1024 * 1024;

// Sends a stream's bytes to the thread as it reads them, a few megabytes
// ahead at most; stop() ends that.
function sendStream(stream, port, signal) {
  let ahead = 0;
  const tell = (message, transfer) => {
    port.postMessage(message, transfer);
    Atomics.add(signal, 1, 1);
    Atomics.notify(signal, 1);
  };
  const onData = (chunk) => {
    const bytes = typeof chunk === 'string' ? Buffer.from(chunk) : chunk;
    ahead += bytes.length;
    // A copy of its own: a chunk may be a view of a larger, shared buffer,
    // which would be sent whole.
    tell({ chunk: new Uint8Array(bytes) });
    if (ahead > STREAM_AHEAD) stream.pause();
  };
  const onEnd = () => tell({ end: true });
  const onError = (error) => tell({ error: plainError(error) });
  let failed = false;
  stream.on('data', onData);
  stream.once('end', onEnd);
  stream.once('error', onError);
  stream.resume();
  return {
    read(bytes) {
      ahead -= bytes;
      if (ahead <= STREAM_AHEAD && stream.isPaused()) stream.resume();
    },
    // The read fails in the thread, as if the stream had.
    fail() {
      if (!failed) onError(new Error('vantrel: the archive was closed before its table had been read'));
      failed = true;
    },
    stop() {
      stream.off('data', onData);
      stream.off('end', onEnd);
      stream.off('error', onError);
      stream.pause();
    },
  };
}

// The value of an archive's signal[0] once its reading thread has ended,
// which the watching thread (keeper.js) sets.
const ENDED = 2;
// Reading threads kept, idle, for the opens to come.
const KEPT = 2;
// The process's options but the one that only a script given inline takes.
const execArgv = () => process.execArgv.filter((option) => !option.startsWith('--input-type'));

// The reading threads that wait for an open, and the watching thread, started
// at the first open() that needs them. No thread keeps the process alive: an
// open() pending keeps its own port referenced instead.
const idle = [];
let watcher = null;

function watching() {
  if (!watcher) {
    watcher = new Worker(new URL('./keeper.js', import.meta.url), { execArgv: execArgv() });
    watcher.once('exit', () => {
      watcher = null;
    });
    watcher.unref();
  }
  return watcher;
}

// A reading thread: an idle one, or one started; and its opens, each with
// what ends it when the thread ends.
function readingThread() {
  const kept = idle.pop();
  if (kept) return kept;
  const worker = new Worker(new URL('./thread.js', import.meta.url), { execArgv: execArgv() });
  const thread = { worker, opens: new Set() };
  let failure = null;
  worker.on('error', (error) => {
    failure = error;
  });
  worker.once('exit', (code) => {
    const at = idle.indexOf(thread);
    if (at >= 0) idle.splice(at, 1);
    let error = failure ?? new Error(`vantrel: the thread that read the archive ended (exit code ${code})`);
    if (!(error instanceof Error)) error = new Error(`vantrel: the thread that read the archive failed: ${String(error)}`);
    for (const stop of thread.opens) stop(error);
  });
  worker.unref();
  return thread;
}

// Opens source in a reading thread; the Archive once the header has been
// read, its table too when readTable is set.
function openInThread(source, readTable) {
  const stream = isStream(source);
  let where;
  try {
    where = stream ? {} : isHandle(source) ? { fd: source.fd } : { path: pathOf(source) };
  } catch (cause) {
    return Promise.reject(openFailure(cause));
  }
  const { port1: port, port2: portThere } = new MessageChannel();
  const { port1: replies, port2: repliesThere } = new MessageChannel();
  const { port1: chunks, port2: chunksThere } = new MessageChannel();
  // [0]: a reply is ready (1), or the thread has ended (ENDED); [1]: how many
  // messages the stream has sent.
  const signal = new Int32Array(new SharedArrayBuffer(8));
  const { port1: watch, port2: watchThere } = new MessageChannel();
  const thread = readingThread();
  thread.opens.add(stop);
  thread.worker.postMessage({
    type: 'open', ...where, stream, signal, port: portThere, replies: repliesThere, chunks: chunksThere, watch: watchThere,
  }, [portThere, repliesThere, chunksThere, watchThere]);
  watching().postMessage({ signal, watch }, [watch]);
  const sending = stream ? sendStream(source, chunks, signal) : null;
  // This thread's library, which decodes the banks and words the failures,
  // starts while that one reads, in a turn of the event loop of its own.
  setImmediate(libraryLayout);
  let endedNow;
  const ended = new Promise((resolve) => {
    endedNow = resolve;
  });
  let memory = null; // the chunk of banks copied last
  let reading = null; // the pending read of the table: { resolve, reject }
  let opened = null; // the pending open, until the header has come
  let open = true;
  let header = null;
  let stoppedBy = null; // the failure every call gives once the thread has ended

  // This open needs its thread no more: the thread serves the next, unless
  // it may still be waiting for a read that never ends, or enough wait.
  let reusable = true;
  function done(free) {
    reusable = free && idle.length < KEPT;
    if (reusable) idle.push(thread);
  }

  // Lets go of the ports, once nothing more comes from the thread.
  function letGo() {
    if (!thread.opens.delete(stop)) return;
    if (!reusable && thread.opens.size === 0) thread.worker.terminate();
    sending?.stop();
    for (const each of [port, replies, chunks]) each.close();
    endedNow();
  }

  // The thread ended: whatever waits for it fails, and so does every call
  // after, with the thread's own error (error) as the reason.
  function stop(error) {
    stoppedBy ??= readFailure(error, header);
    letGo();
    for (const pending of [reading, opened]) pending?.reject(stoppedBy);
    reading = null;
    opened = null;
  }

  let ahead = null; // the chunk after the one copied last, which the thread sends unasked
  // A call the thread answers at once, while this thread waits for it.
  function call(request) {
    if (!open) return undefined;
    if (stoppedBy) throw stoppedBy;
    Atomics.compareExchange(signal, 0, 1, 0);
    port.postMessage(request);
    for (;;) {
      Atomics.wait(signal, 0, 0);
      const got = receiveMessageOnPort(replies);
      if (!got) {
        // Woken with nothing to take: the thread has ended.
        if (Atomics.load(signal, 0) !== ENDED) continue;
        stop(new Error('vantrel: the thread that read the archive ended'));
        throw stoppedBy;
      }
      const { message } = got;
      if (!message.reply) {
        ahead = message;
      } else if (message.failure) {
        throw failureFrom(message.failure);
      } else if (message.thrown) {
        throw errorOf(message.thrown);
      } else {
        return message;
      }
    }
  }

  const table = {
    get open() {
      return open;
    },
    read() {
      if (stoppedBy) return Promise.reject(stoppedBy);
      return new Promise((resolve, reject) => {
        reading = { resolve, reject };
        port.ref();
        port.postMessage({ type: 'read', most: CHUNK });
      });
    },
    // The banks from first on, from the chunk sent ahead when it is that one:
    // a table read in order waits for the thread seldom.
    copy(first, most) {
      for (let got = receiveMessageOnPort(replies); got; got = receiveMessageOnPort(replies)) ahead = got.message;
      let chunk = ahead;
      ahead = null;
      if (chunk?.first !== first || chunk.failure || chunk.thrown) chunk = call({ type: 'copy', first, most });
      if (chunk.copied === most && !stoppedBy) port.postMessage({ type: 'ahead', first: first + most, most });
      const { bytes } = chunk;
      memory = { HEAPU8: bytes, HEAP32: new Int32Array(bytes.buffer, 0, bytes.length >>> 2) };
      return { base: 0, entries: chunk.entries, copied: chunk.copied, names: chunk.names };
    },
    memory: () => memory,
    chunk: CHUNK,
    // Ends the thread, for the package's tests: by a kill from outside
    // ('kill', at once), or, before it takes the next call, by its own exit
    // ('exit') or a failure nothing catches ('throw').
    end: (how) => (how === 'kill' ? thread.worker.terminate() : port.postMessage({ type: 'end', how })),
    report: (status, form, limit) => call({ type: 'report', form, limit }),
    write: (kind, bytes) => call({ type: 'write', call: kind, bytes }),
    release() {
      if (!open) return;
      open = false;
      memory = null;
      // A stream's table still being read fails, so that its thread is free.
      if (reading && sending) sending.fail();
      sending?.stop();
      if (stoppedBy) return;
      // Until the thread has let go of the archive, which it does at once.
      port.ref();
      port.postMessage({ type: 'close' });
      done(reading === null);
    },
    ended,
  };

  function tableRead({ outcome }) {
    sending?.stop();
    return { ...outcome, cause: errorOf(outcome.cause) };
  }

  // The thread's side of the port closed before the thread let go of the
  // archive: the thread has ended, and its own word of how comes next.
  port.once('close', () => {
    if (thread.opens.has(stop)) thread.worker.ref();
  });

  return new Promise((resolve, reject) => {
    opened = { resolve, reject };
    port.on('message', (message) => {
      switch (message.type) {
        case 'read':
          sending?.read(message.bytes);
          return;
        case 'failed': {
          open = false;
          done(true);
          letGo();
          const pending = opened;
          opened = null;
          pending.reject(failureFrom(message.failure));
          return;
        }
        case 'header': {
          header = message.header;
          const archive = archiveOf(table, message.header, message.name);
          const pending = opened;
          opened = null;
          if (!readTable) {
            port.unref();
            pending.resolve(archive);
            return;
          }
          archive.readBanks().then(() => pending.resolve(archive), (error) => {
            archive.close();
            pending.reject(error);
          });
          return;
        }
        case 'table': {
          port.unref();
          const pending = reading;
          reading = null;
          pending?.resolve(tableRead(message));
          return;
        }
        case 'closed':
          letGo();
          return;
        default:
      }
    });
  });
}

// Opens source: a path, a FileHandle or a stream in a thread of its own, any
// other source here.
function openAny(source, readTable) {
  if (typeof source === 'string' || source instanceof URL || isHandle(source) || isStream(source)) {
    return openInThread(source, readTable);
  }
  return openArchive(source, readTable, () => null, NAMED);
}

/** Opens an archive and reads its bank table. */
export function open(source) {
  return openAny(source, true);
}

/** Opens an archive and reads and checks its header only; archive.readBanks() reads the table. */
export function openHeader(source) {
  return openAny(source, false);
}

/** Opens an archive and reads its bank table in this thread, which waits for it. */
export function openSync(source) {
  if (isStream(source)) throw noSource(source, NAMED_SYNC);
  return openArchiveSync(source, true, fileSource, NAMED_SYNC);
}
