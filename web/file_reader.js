// The file's reader, a worker of its own: it reads the file's stream, the browser's fastest
// read, and hands each piece to the page as it arrives. Read on the page itself, the stream's
// next piece waits while the page feeds the loader the last one; here the reading goes on
// meanwhile, so reading and loading overlap. The page says how much it has fed, and the reader
// stays at most AHEAD bytes ahead of it, so a slow loader never holds the whole file twice.
const AHEAD = 32 << 20;

let reading = null; // { id, reader, ahead, wake }

self.onmessage = ({ data }) => {
  if (data.fed !== undefined) {
    if (reading && reading.id === data.id) {
      reading.ahead -= data.fed;
      if (reading.wake && reading.ahead < AHEAD) reading.wake();
    }
    return;
  }
  if (data.cancel !== undefined) {
    if (reading && reading.id === data.cancel) stop_reading();
    return;
  }
  stop_reading();
  read(data.id, data.file);
};

function stop_reading() {
  if (!reading) return;
  reading.reader.cancel().catch(() => {});
  if (reading.wake) reading.wake();
  reading = null;
}

async function read(id, file) {
  const mine = { id, reader: file.stream().getReader(), ahead: 0, wake: null };
  reading = mine;
  try {
    for (;;) {
      while (reading === mine && mine.ahead >= AHEAD)
        await new Promise(resolve => (mine.wake = resolve));
      mine.wake = null;
      if (reading !== mine) return;
      const { done, value } = await mine.reader.read();
      if (reading !== mine) return;
      if (done) break;
      // A piece that is a view of a larger buffer is copied, so the one handed over is its own.
      const piece =
        value.byteOffset === 0 && value.byteLength === value.buffer.byteLength
          ? value
          : value.slice();
      mine.ahead += piece.length;
      self.postMessage({ id, piece }, [piece.buffer]);
    }
    self.postMessage({ id, done: true });
  } catch (error) {
    if (reading === mine) self.postMessage({ id, error: String(error) });
  }
  if (reading === mine) reading = null;
}
