// The package's entry for Node: every source the entry for other hosts takes
// (index.js), and a file's path (a string or a file: URL), a FileHandle of
// node:fs/promises or a readable stream. open() and openHeader() read a path,
// a FileHandle or a stream in a thread of its own (thread.js), whose library
// holds the archive, so that the event loop goes on while a large table is
// read: the Archive reads the thread's records, copied over a chunk at a time
// as it asks for them, and asks the thread for the report and the JSON.
// openSync() reads in the caller's thread and blocks it, for scripts.
import { MessageChannel, receiveMessageOnPort, Worker } from 'node:worker_threads';
import {
  archiveOf, libraryLayout, noSource, openArchive, openArchiveSync, openFailure,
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
  stream.on('data', onData);
  stream.once('end', onEnd);
  stream.once('error', onError);
  stream.resume();
  return {
    read(bytes) {
      ahead -= bytes;
      if (ahead <= STREAM_AHEAD && stream.isPaused()) stream.resume();
    },
    stop() {
      stream.off('data', onData);
      stream.off('end', onEnd);
      stream.off('error', onError);
      stream.pause();
    },
  };
}

// Opens source in a thread of its own; the Archive once the header has been
// read, its table too when readTable is set.
function openInThread(source, readTable) {
  const stream = isStream(source);
  let where;
  try {
    where = stream ? {} : isHandle(source) ? { fd: source.fd } : { path: pathOf(source) };
  } catch (cause) {
    return Promise.reject(openFailure(cause));
  }
  const { port1: replies, port2: repliesThere } = new MessageChannel();
  const { port1: chunks, port2: chunksThere } = new MessageChannel();
  // [0]: a reply is ready; [1]: how many messages the stream has sent.
  const signal = new Int32Array(new SharedArrayBuffer(8));
  const worker = new Worker(new URL('./thread.js', import.meta.url), {
    // The process's options but the one that only a script given inline takes.
    execArgv: process.execArgv.filter((option) => !option.startsWith('--input-type')),
    workerData: { ...where, stream, signal, replies: repliesThere, chunks: chunksThere },
    transferList: [repliesThere, chunksThere],
  });
  const sending = stream ? sendStream(source, chunks, signal) : null;
  // This thread's library, which decodes the banks and words the failures,
  // starts while that one reads, in a turn of the event loop of its own.
  setImmediate(libraryLayout);
  const ended = new Promise((resolve) => {
    worker.once('exit', resolve);
  });
  let memory = null; // the chunk of banks copied last
  let reading = null; // the pending read of the table: { resolve, reject }
  let opened = null; // the pending open, until the header has come
  let open = true;

  let ahead = null; // the chunk after the one copied last, which the thread sends unasked
  // A call the thread answers at once, while this thread waits for it.
  function call(request) {
    if (!open) return undefined;
    Atomics.store(signal, 0, 0);
    worker.postMessage(request);
    Atomics.wait(signal, 0, 0);
    for (;;) {
      const { message } = receiveMessageOnPort(replies);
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
      return new Promise((resolve, reject) => {
        reading = { resolve, reject };
        worker.ref();
        worker.postMessage({ type: 'read' });
      });
    },
    // The banks from first on, from the chunk sent ahead when it is that one:
    // a table read in order waits for the thread seldom.
    copy(first, most) {
      for (let got = receiveMessageOnPort(replies); got; got = receiveMessageOnPort(replies)) ahead = got.message;
      let chunk = ahead;
      ahead = null;
      if (chunk?.first !== first || chunk.failure || chunk.thrown) chunk = call({ type: 'copy', first, most });
      if (chunk.copied === most) worker.postMessage({ type: 'ahead', first: first + most, most });
      const { bytes } = chunk;
      memory = { HEAPU8: bytes, HEAP32: new Int32Array(bytes.buffer, 0, bytes.length >>> 2) };
      return { base: 0, entries: chunk.entries, copied: chunk.copied, names: chunk.names };
    },
    memory: () => memory,
    chunk: CHUNK,
    report: (status, form, limit) => call({ type: 'report', form, limit }),
    write: (kind, bytes) => call({ type: 'write', call: kind, bytes }),
    release() {
      if (!open) return;
      open = false;
      memory = null;
      sending?.stop();
      // Until the thread has ended, which it does at once.
      worker.ref();
      worker.postMessage({ type: 'close' });
    },
    ended,
  };

  function tableRead({ outcome }) {
    sending?.stop();
    return { ...outcome, cause: errorOf(outcome.cause) };
  }

  return new Promise((resolve, reject) => {
    opened = { resolve, reject };
    worker.on('message', (message) => {
      switch (message.type) {
        case 'read':
          sending?.read(message.bytes);
          return;
        case 'failed': {
          open = false;
          sending?.stop();
          const pending = opened;
          opened = null;
          pending.reject(failureFrom(message.failure));
          return;
        }
        case 'header': {
          const archive = archiveOf(table, message.header, message.name);
          const pending = opened;
          opened = null;
          if (!readTable) {
            worker.unref();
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
          worker.unref();
          const pending = reading;
          reading = null;
          pending?.resolve(tableRead(message));
          return;
        }
        default:
      }
    });
    // The thread itself stopped: whatever waits for it fails.
    const stopped = (error) => {
      open = false;
      sending?.stop();
      for (const pending of [reading, opened]) pending?.reject(error);
      reading = null;
      opened = null;
    };
    worker.once('error', stopped);
    worker.once('exit', () => stopped(new Error('vantrel: the thread that read the archive stopped')));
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
