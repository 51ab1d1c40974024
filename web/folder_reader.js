// The folder's reader, a worker of its own for each search: it reads the search's files one
// after another, a piece at a time (several pieces at once, which many small files need), and
// hands each piece to the page in order as it arrives, so that the reading goes on while the
// page scans. The page says how much it has scanned, and the reader stays at most AHEAD bytes
// ahead of it; a search stopped ends its worker.
import { piece_reader } from './folder_files.js';

const AHEAD = 32 << 20;

let ahead = 0;
let wake = null;

self.onmessage = ({ data }) => {
  if (data.files) {
    read(data.files);
    return;
  }
  ahead -= data.scanned;
  if (wake && ahead < AHEAD) wake();
};

async function read(files) {
  const next = piece_reader(files);
  for (let piece; (piece = await next());) {
    if (piece.error) {
      self.postMessage({ index: piece.index, error: true });
      continue;
    }
    const { index, at, last, bytes } = piece;
    ahead += bytes.length;
    self.postMessage({ index, at, last, bytes }, [bytes.buffer]);
    while (ahead >= AHEAD) await new Promise(resolve => (wake = resolve));
    wake = null;
  }
  self.postMessage({ done: true });
}
