// A folder's documents (*.psr and *.txt, in its subfolders too), however the browser gave the
// folder: the files of a folder chooser (an input with webkitdirectory), a folder's handle
// (showDirectoryPicker, or a dropped folder where the browser gives handles), or a dropped
// folder's entries. Each document is { path (below the folder, with "/"), handle (or null),
// get() (its File, read anew from a handle) }, in the order of their paths; nothing is read but
// the names until a search asks for the bytes.
//
// And the reading of their bytes for a search, piece by piece: by a worker of its own
// (folder_reader.js, which takes this module too), so that the reading goes on while the page
// scans; where no worker can be had, here on the page.

const DOCUMENT = /\.(psr|txt)$/i;
export const PIECE = 4 << 20; // the bytes of a file read and scanned at a time
const READ_AHEAD = 8; // pieces read at once: reading many small files one by one is slow

// The order of the list: by path, numbers as numbers ("2.psr" before "10.psr").
const collator = new Intl.Collator('ru', { numeric: true });
const in_order = documents => documents.sort((a, b) => collator.compare(a.path, b.path));

export const is_document = name => DOCUMENT.test(name);

// The chooser's files: each file's path below the chosen folder, whose name comes first.
export function chosen_documents(files) {
  const list = [...files];
  const first = list.length ? list[0].webkitRelativePath || list[0].name : '';
  const name = first.includes('/') ? first.slice(0, first.indexOf('/')) : '';
  const documents = list
    .filter(file => is_document(file.name))
    .map(file => {
      const relative = file.webkitRelativePath || file.name;
      const path =
        name && relative.startsWith(`${name}/`) ? relative.slice(name.length + 1) : relative;
      return { path, handle: null, get: async () => file };
    });
  return { name, documents: in_order(documents) };
}

// The documents below a directory's handle. alive() false stops the walk (null); seen(count)
// hears of each document found.
export async function handle_documents(directory, alive, seen) {
  const documents = [];
  const walk = async (folder, prefix) => {
    for await (const [name, handle] of folder.entries()) {
      if (!alive()) return;
      if (handle.kind === 'directory') await walk(handle, `${prefix}${name}/`);
      else if (is_document(name)) {
        documents.push({ path: `${prefix}${name}`, handle, get: () => handle.getFile() });
        seen(documents.length);
      }
    }
  };
  await walk(directory, '');
  return alive() ? { name: directory.name, documents: in_order(documents) } : null;
}

// The same below a dropped folder's entry, for a browser that gives no handles.
export async function entry_documents(directory, alive, seen) {
  const documents = [];
  const entries_of = folder =>
    new Promise((resolve, reject) => {
      const reader = folder.createReader();
      const all = [];
      // Each call gives the next batch of entries, an empty one at the end.
      const more = () =>
        reader.readEntries(batch => {
          if (!batch.length) resolve(all);
          else {
            all.push(...batch);
            more();
          }
        }, reject);
      more();
    });
  const walk = async (folder, prefix) => {
    for (const entry of await entries_of(folder)) {
      if (!alive()) return;
      if (entry.isDirectory) await walk(entry, `${prefix}${entry.name}/`);
      else if (is_document(entry.name)) {
        documents.push({
          path: `${prefix}${entry.name}`,
          handle: null,
          get: () => new Promise((resolve, reject) => entry.file(resolve, reject)),
        });
        seen(documents.length);
      }
    }
  };
  await walk(directory, '');
  return alive() ? { name: directory.name, documents: in_order(documents) } : null;
}

// The pieces of the files in order, read ahead of their scan: { index (of the file), at,
// bytes, last } each, or { index, error } for a file that did not read; null after the last.
// A file is a File, a file's handle, or null for one that could not be had.
export function piece_reader(files) {
  let index = 0,
    file = null,
    at = 0;
  const place = async () => {
    if (index >= files.length) return null;
    if (!file) {
      try {
        const source = files[index];
        file = source && source.getFile ? await source.getFile() : source;
        if (!file) throw new Error('no file');
      } catch {
        return { index: index++, error: true };
      }
      at = 0;
    }
    const end = Math.min(file.size, at + PIECE);
    const piece = { index, file, at, end, last: end >= file.size };
    at = end;
    if (piece.last) {
      index++;
      file = null;
    }
    return piece;
  };
  const read = piece =>
    !piece || piece.error
      ? piece
      : piece.file
          .slice(piece.at, piece.end)
          .arrayBuffer()
          .then(
            buffer => ({ ...piece, bytes: new Uint8Array(buffer) }),
            () => ({ index: piece.index, error: true }),
          );
  let places = Promise.resolve();
  const queue = [];
  const fill = () => {
    while (queue.length < READ_AHEAD) {
      places = places.then(place);
      queue.push(places.then(read));
    }
  };
  return async () => {
    fill();
    return queue.shift();
  };
}

// The pieces of the documents' files, as piece_reader gives them (and { unread } when the
// reading failed and no more come), and a word back after each one is scanned
// (scanned(bytes)), which lets the reader read on; stop() ends the reading.
export async function folder_pieces(documents) {
  // A handle is read anew by the worker; a File, or one the page gets from a dropped folder's
  // entry, is handed over as it is.
  const files = await Promise.all(
    documents.map(each => each.handle || each.get().catch(() => null)),
  );
  let worker = null;
  try {
    worker = new Worker('folder_reader.js', { type: 'module' });
  } catch {
    const next = piece_reader(files); // no worker to be had: read here
    return { next, scanned: () => {}, stop: () => {} };
  }
  const pieces = [];
  let wake = null;
  worker.onmessage = ({ data }) => {
    pieces.push(data.done ? null : data);
    if (wake) wake();
  };
  // A worker that fails (its module refused, say) reads no more: the files left are unread.
  worker.onerror = () => {
    pieces.push({ unread: true }, null);
    if (wake) wake();
  };
  worker.postMessage({ files });
  return {
    async next() {
      while (!pieces.length) await new Promise(resolve => (wake = resolve));
      wake = null;
      const piece = pieces.shift();
      if (!piece) worker.terminate();
      return piece;
    },
    scanned: bytes => worker.postMessage({ scanned: bytes }),
    stop: () => worker.terminate(),
  };
}
