// The thread that watches Node's reading threads (thread.js) for the
// caller's thread. Its own event loop is never blocked, so that when a reading
// thread ends before it has let go of an archive, however it ends (an exit, a
// failure that nothing caught, terminate(), out of memory), it marks the
// archive's signal at once: the caller's thread, which may be waiting there
// for an answer, wakes, and its calls settle. It loads nothing else, so that
// it starts at once.
import { parentPort } from 'node:worker_threads';

// The value of an archive's signal[0] once its reading thread has ended.
const ENDED = 2;

// Each open's watch: a port whose other end the reading thread holds, which
// closes with the thread. The thread says 'done' on it before it closes it
// itself.
parentPort.on('message', ({ signal, watch }) => {
  let done = false;
  watch.on('message', () => {
    done = true;
  });
  watch.once('close', () => {
    if (done) return;
    Atomics.store(signal, 0, ENDED);
    Atomics.notify(signal, 0);
  });
});
