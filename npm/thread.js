// A thread in which Node's entry (node.js) opens a path, a FileHandle or a
// stream: its own library opens the archive and reads the table with
// synchronous reads, which block this thread alone, and holds the archive
// until it is closed. It sends the header, then, when asked, what reading the
// table came to with every bank's record copied out, and answers the calls
// for the report, the JSON and the CSV while the caller's thread waits. The caller's
// thread hands it one archive at a time, each with ports of its own, and
// keeps it for the next once the archive is closed: its library has started.
// The watching thread (keeper.js) holds one end of each archive's watch port,
// which closes with this thread.
import { parentPort, receiveMessageOnPort } from 'node:worker_threads';
import { ENTRY_SIZE, libraryLayout, openArchiveSync, outcomeOf, tableOf, VantrelError } from './archive.js';
import { errorOf, fileSource, plainError, plainFailure } from './files.js';

// The source of a stream that the caller's thread reads and sends here, a
// chunk a message, read forward as it comes.
function streamSource({ signal, chunks, port }) {
  let chunk = new Uint8Array(0);
  let at = 0;
  let ended = false;
  // The next message, waiting for it.
  function next() {
    for (;;) {
      const sent = Atomics.load(signal, 1);
      const got = receiveMessageOnPort(chunks);
      if (got) return got.message;
      Atomics.wait(signal, 1, sent);
    }
  }
  return {
    size: -1,
    read(position, into) {
      while (!ended && at === chunk.length) {
        const message = next();
        if (message.error) throw errorOf(message.error);
        ended = message.end === true;
        if (message.chunk) {
          chunk = message.chunk;
          at = 0;
          port.postMessage({ type: 'read', bytes: chunk.length });
        }
      }
      const take = Math.min(into.length, chunk.length - at);
      into.set(chunk.subarray(at, at + take));
      at += take;
      return take;
    },
  };
}

// The most bytes a chunk's names are copied from at once; names further apart
// are copied one by one.
const NAMES_AT_ONCE = 1024 * 1024;

// Up to most banks from first on, copied out of the library into bytes of
// their own: the records, one after another, then where their entries stand,
// then their names, each record's name pointing to where its name stands in
// those bytes; how many banks; where the entries start; and where the names
// stand, and whether they are ASCII.
function chunkOf(table, first, most) {
  const layout = libraryLayout();
  const { base, entries, copied } = table.copy(first, most);
  const { HEAP32: heap32, HEAPU8: heapU8 } = table.memory();
  const fields = layout.bank;
  const size = copied * fields.size;
  let low = Infinity;
  let high = 0;
  for (let at = base; at < base + size; at += fields.size) {
    const name = heap32[(at + fields.name) >>> 2] >>> 0;
    low = Math.min(low, name);
    high = Math.max(high, name + (heap32[(at + fields.nameSize) >>> 2] >>> 0));
  }
  const together = high - low <= NAMES_AT_ONCE;
  let namesSize = 0;
  if (together) namesSize = Math.max(high - low, 0);
  else for (let at = base; at < base + size; at += fields.size) namesSize += heap32[(at + fields.nameSize) >>> 2] >>> 0;
  const entriesSize = copied * ENTRY_SIZE;
  const bytes = new Uint8Array(size + entriesSize + namesSize);
  bytes.set(heapU8.subarray(base, base + size));
  bytes.set(heapU8.subarray(entries, entries + entriesSize), size);
  const namesAt = size + entriesSize;
  const words = new Int32Array(bytes.buffer, 0, size >>> 2);
  if (together && copied > 0) bytes.set(heapU8.subarray(low, high), namesAt);
  let next = namesAt;
  for (let at = 0; at < size; at += fields.size) {
    const name = words[(at + fields.name) >>> 2] >>> 0;
    if (together) {
      words[(at + fields.name) >>> 2] = namesAt + name - low;
    } else {
      const nameSize = words[(at + fields.nameSize) >>> 2] >>> 0;
      bytes.set(heapU8.subarray(name, name + nameSize), next);
      words[(at + fields.name) >>> 2] = next;
      next += nameSize;
    }
  }
  return {
    bytes,
    copied,
    entries: size,
    names: { at: namesAt, end: bytes.length, ascii: namesAscii(bytes, words, size, namesAt, together) },
  };
}

// Whether the names of a chunk (its bytes, its records' words, the size of
// its records, where its names start, whether they were copied together)
// are ASCII. Names copied together may have bytes between them that are no
// name's: those are made 0 when the names are ASCII, so that the caller's
// thread decodes the names' bytes as one text, a character a byte.
function namesAscii(bytes, words, size, namesAt, together) {
  let ascii = true;
  for (let at = namesAt; at < bytes.length && ascii; at += 1) ascii = bytes[at] < 0x80;
  if (ascii || !together) return ascii;
  const fields = libraryLayout().bank;
  for (let record = 0; record < size; record += fields.size) {
    const name = words[(record + fields.name) >>> 2];
    const end = name + (words[(record + fields.nameSize) >>> 2] >>> 0);
    for (let at = name; at < end; at += 1) if (bytes[at] >= 0x80) return false;
  }
  for (let at = namesAt; at < bytes.length; at += 1) if (bytes[at] >= 0x80) bytes[at] = 0;
  return true;
}

// Answers a call the caller's thread is waiting for.
function reply({ replies, signal }, answer, transfer = []) {
  replies.postMessage({ ...answer, reply: true }, transfer);
  Atomics.store(signal, 0, 1);
  Atomics.notify(signal, 0);
}

// What call() gives, or the failure it threw, as the caller's thread rethrows
// it: the caller's thread waits for an answer whatever happens.
function answered(call) {
  try {
    return call();
  } catch (error) {
    return error instanceof VantrelError ? { failure: plainFailure(error) } : { thrown: plainError(error) };
  }
}

// The chunk of banks from first on, as it crosses to the caller's thread,
// with what it transfers.
function chunkAt(table, first, most) {
  const chunk = { ...answered(() => chunkOf(table, first, most)), first };
  return [chunk, chunk.bytes ? [chunk.bytes.buffer] : []];
}

// Sends the chunk from first on ahead, unasked.
const sendAhead = ({ replies }, table, first, most) => replies.postMessage(...chunkAt(table, first, most));

// Answers the caller's thread's messages about archive until it is closed,
// then lets go of the job's ports and tells the keeper.
function serve(job, archive) {
  const { port, replies } = job;
  const table = tableOf(archive);
  port.on('message', async (message) => {
    switch (message.type) {
      case 'read': {
        await archive.readBanks().catch(() => {});
        const outcome = outcomeOf(archive);
        port.postMessage({ type: 'table', outcome: { ...outcome, cause: plainError(outcome.cause) } });
        // The first chunk, sent ahead: a table is most often read from its start.
        if (outcome.count > 0) sendAhead(job, table, 0, message.most);
        return;
      }
      // A chunk asked for, which the caller's thread waits for, or the one
      // after it, sent ahead.
      case 'copy':
      case 'ahead': {
        if (message.type === 'copy') reply(job, ...chunkAt(table, message.first, message.most));
        else sendAhead(job, table, message.first, message.most);
        return;
      }
      case 'report':
        reply(job, answered(() => table.report(outcomeOf(archive).status, message.form, message.limit)));
        return;
      case 'write':
        reply(job, answered(() => table.write(message.call, message.bytes)));
        return;
      case 'end':
        end(message.how);
        return;
      case 'close':
        archive.close();
        port.postMessage({ type: 'closed' });
        done(job);
        return;
      default:
    }
  });
}

// Ends this thread on purpose, for the tests, as a fault would end it: its own
// exit, or a failure nothing catches.
function end(how) {
  if (how === 'exit') process.exit(70);
  process.nextTick(() => {
    throw new WebAssembly.RuntimeError('unreachable');
  });
}

// The job's ports let go of, the watching thread told first.
function done({ port, replies, chunks, watch }) {
  watch.postMessage('done');
  for (const each of [port, replies, chunks, watch]) each.close();
}

// Opens the archive of a job ({ path, fd, stream, signal, port, replies,
// chunks, watch }) and serves it.
function openJob(job) {
  const { path, fd, stream, port } = job;
  let opened = null;
  try {
    opened = openArchiveSync(null, false, () => (stream ? { source: streamSource(job) } : fileSource(path ?? { fd })));
  } catch (error) {
    if (!(error instanceof VantrelError)) throw error;
    port.postMessage({ type: 'failed', failure: plainFailure(error) });
    done(job);
    return;
  }
  port.postMessage({ type: 'header', header: opened.header, name: path ?? '' });
  serve(job, opened);
}

parentPort.on('message', (message) => {
  if (message.type === 'open') openJob(message);
  // The thread ended on purpose, as a fault would end it.
});
