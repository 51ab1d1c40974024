// Opening documents: the open button, a file dropped on the page, #src=PATH for a document of
// this site, files the installed app is asked to open, and reload. The file is read in slices
// and fed to the loader between turns of the page, so the page answers throughout.
import * as face from './face.js';
import { paint, draw_now } from './view.js';
import { TEXTS } from './texts.js';

const SLICE = 4 << 20; // what is read from the file at a time
export const TURN_MS = 25; // the longest the loader runs before the page's input is seen
export const BAND_DELAY_MS = 500; // a load shorter than this shows no progress

// A source is what a document is read from: its name, its size (0 when not known) and its
// bytes as a series of slices.
export function file_source(file, handle = null) {
  return {
    name: file.name,
    size: file.size,
    handle,
    async *slices() {
      for (let at = 0; at < file.size; at += SLICE)
        yield new Uint8Array(await file.slice(at, at + SLICE).arrayBuffer());
    },
  };
}

// A reload reads the file again as it is now: a handle gives the file anew; a file chosen in
// the browser's plain chooser is read as it was chosen, which the browser refuses once the file
// has changed on disk.
async function fresh_source(source) {
  if (source.handle) return file_source(await source.handle.getFile(), source.handle);
  if (source.url) return url_source(source.url, source.name);
  return source;
}

// The open command: the browser's file picker where it has one, whose handle lets a reload read
// the file again as it is then; else the plain chooser.
export async function choose_file(app) {
  if (!window.showOpenFilePicker) {
    app.elements.file.click();
    return;
  }
  let handle;
  try {
    [handle] = await window.showOpenFilePicker({
      id: 'documents',
      types: [
        { description: TEXTS.documents, accept: { 'application/octet-stream': ['.psr', '.txt'] } },
      ],
    });
  } catch {
    return; // the picker closed without a file
  }
  try {
    await open_source(app, file_source(await handle.getFile(), handle));
  } catch {
    say(app, TEXTS.not_opened(handle.name));
  }
}

function url_source(url, name) {
  return {
    name,
    url,
    size: 0,
    async *slices() {
      const answer = await fetch(url, { credentials: 'same-origin', cache: 'no-store' });
      if (!answer.ok) throw new Error(`${answer.status}`);
      this.size = Number(answer.headers.get('Content-Length')) || 0;
      const reader = answer.body.getReader();
      try {
        for (;;) {
          const { done, value } = await reader.read();
          if (done) return;
          yield value;
        }
      } finally {
        reader.cancel().catch(() => {}); // the load wants no more: the rest is not fetched
      }
    },
  };
}

// One turn of the page: input and painting run before the load goes on.
export function next_turn() {
  return new Promise(resolve => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
}

export function say(app, text) {
  const message = app.elements.message;
  message.textContent = text || '';
  message.hidden = !text;
}

// Loads source in place of the open document. The top line is kept, clamped into the new
// document, as the window keeps its scroll position. With keep (a reload) the open document
// stays until the new one is read whole: a read that fails or runs out of memory, or a stop,
// leaves it shown as it was, and the message says so.
export async function load(app, source, keep = false) {
  if (app.loading) {
    app.loading.stop = true;
    await app.loading.done;
  }
  let finish;
  const loading = { stop: false, share: -1, done: new Promise(resolve => (finish = resolve)) };
  app.loading = loading;
  app.selection = null;
  say(app, '');
  const started = performance.now();
  let read = 0,
    failed = false,
    result;
  if (!face.load_start(app.face, source.size, keep)) {
    result = face.LOAD_OUT_OF_MEMORY;
  } else {
    try {
      let turn = performance.now();
      feeding: for await (const slice of source.slices()) {
        for (let at = 0; at < slice.length;) {
          const taken = face.load_feed(app.face, slice.subarray(at));
          if (taken < 0) break feeding; // the text ended (Ctrl+Z) or memory ran out
          at += taken;
          read += taken;
          if (performance.now() - turn < TURN_MS) continue;
          if (performance.now() - started >= BAND_DELAY_MS) {
            loading.share = face.load_share(app.face, read, source.size);
            draw_now(app);
          }
          await next_turn();
          turn = performance.now();
          if (loading.stop) break feeding;
        }
        if (loading.stop) break;
      }
      if (!loading.stop) face.load_end_of_file(app.face);
    } catch {
      failed = true; // a read error ends the file like its end: the lines read so far stay
    }
    result = face.load_finish(app.face, loading.stop);
  }
  app.loading = null;
  if (keep) {
    const kept = failed || loading.stop || result !== face.LOAD_COMPLETE;
    face.load_keep(app.face, !kept);
    if (kept) {
      app.load_ms = performance.now() - started;
      app.load_result = result;
      say(app, reload_failure(app, source, failed, result));
      paint(app);
      finish();
      return result;
    }
  }
  app.lines = face.line_count(app.face);
  app.top = Math.min(app.top, app.lines);
  app.load_ms = performance.now() - started;
  app.load_result = result;
  if (result === face.LOAD_OUT_OF_MEMORY) say(app, TEXTS.out_of_memory(app.lines));
  else if (failed) say(app, read ? TEXTS.unreadable(source.name) : TEXTS.not_opened(source.name));
  app.elements.name.textContent = source.name;
  document.title = `${source.name} — ${TEXTS.title}`;
  paint(app);
  finish();
  return result;
}

export async function open_source(app, source) {
  app.source = source;
  return load(app, source);
}

// Why a reload left the document as it was.
function reload_failure(app, source, failed, result) {
  if (result === face.LOAD_OUT_OF_MEMORY || result === face.LOAD_NOT_OPENED)
    return TEXTS.reload_no_memory(source.name);
  if (!failed) return TEXTS.reload_stopped(source.name);
  // The plain chooser's file cannot be read again once it has changed.
  return source.handle || source.url
    ? TEXTS.reload_unreadable(source.name)
    : TEXTS.reload_refused(source.name);
}

// Reads the open document again from where it came, showing it until the new one is read.
export async function reload(app) {
  if (!app.source) return;
  let source;
  try {
    source = await fresh_source(app.source);
  } catch {
    say(app, TEXTS.reload_unreadable(app.source.name));
    return;
  }
  app.source = source;
  return load(app, source, true);
}

// Once the load running now (if any) and any started after it have ended.
export async function after_load(app) {
  while (app.loading) await app.loading.done;
}

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return null; // a % not followed by two hex digits, or bytes that are not UTF-8
  }
}

// #src=PATH: a document of this site only; anything else is refused before it is asked for.
// PATH is a URL's path as it stands in the address (%25 for a %); the document is asked for by
// it as written, its name shown decoded.
export function open_from_address(app) {
  const match = /^#src=(.*)$/s.exec(location.hash);
  if (!match) return null;
  const path = decoded(match[1]);
  if (!path) {
    say(app, TEXTS.bad_address(match[1]));
    return null;
  }
  let url;
  try {
    url = new URL(match[1], location.href);
  } catch {
    url = null;
  }
  if (!url || url.origin !== location.origin) {
    say(app, TEXTS.other_site(path));
    return null;
  }
  const name = decoded(url.pathname.split('/').pop()) || path;
  return open_source(app, url_source(url.href, name));
}

export function attach_open(app) {
  const input = app.elements.file;
  app.elements.open.addEventListener('click', () => choose_file(app));
  input.addEventListener('change', () => {
    if (input.files.length) open_source(app, file_source(input.files[0]));
    input.value = '';
  });
  app.elements.reload.addEventListener('click', () => reload(app));

  // Anywhere on the page: the bar and the scroll bar take a dropped file too.
  document.body.addEventListener('dragover', event => {
    if (!event.dataTransfer.types.includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.body.addEventListener('drop', async event => {
    event.preventDefault();
    const item = [...event.dataTransfer.items].find(each => each.kind === 'file');
    if (!item) return;
    const file = item.getAsFile();
    // A handle, where the browser gives one, lets a reload read the file as it is then.
    const handle = item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null;
    const source = file_source(file);
    open_source(app, source);
    if (handle)
      handle.then(
        h => {
          if (h && h.kind === 'file') source.handle = h;
        },
        () => {},
      );
  });

  window.addEventListener('hashchange', () => open_from_address(app));
  // The installed app opening a .psr file from the desktop.
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async params => {
      if (!params.files || !params.files.length) return;
      const handle = params.files[0];
      try {
        await open_source(app, file_source(await handle.getFile(), handle));
      } catch {
        say(app, TEXTS.not_opened(handle.name));
      }
    });
  }
}
