// A folder's documents (*.psr and *.txt, in its subfolders too), however the browser gave the
// folder: the files of a folder chooser (an input with webkitdirectory), a folder's handle
// (showDirectoryPicker, or a dropped folder where the browser gives handles), or a dropped
// folder's entries. Each document is { path (below the folder, with "/"), handle (or null),
// get() (its File, read anew from a handle) }, in the order of their paths; nothing is read but
// the names until a search asks for the bytes.

const DOCUMENT = /\.(psr|txt)$/i;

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
