// Opening documents: the open button, a file dropped on the page, #src=PATH for a document of
// this site, files the installed app is asked to open, and reload. A file is read as a stream,
// the browser's fastest read, by a worker of its own (file_reader.js), and each piece is fed to
// the loader as it arrives, so reading and loading overlap; the first screen is drawn as soon as its lines are in, and the
// page answers throughout. One load runs at a time: a new open stops the running one, and of
// several opens close together only the latest proceeds.
import * as face from './face.js';
import { paint, draw_now, visible_lines, after_frame } from './view.js';
import { TEXTS } from './texts.js';
import { show_report } from './notice.js';
import { measure_widest } from './pan.js';

export const TURN_MS = 25; // the longest the loader runs before the page's input is seen
// Until the first screen is drawn, each piece asks whether the screen's lines are in, a walk
// of the list from its head; from a top line this far down only each turn asks.
const NEAR_TOP = 4096;

// A source is what a document is read from: its name, its size (0 when not known) and its
// bytes, opened anew for each read as a reader of pieces (a stream's reader, or one that reads
// as well: read() gives { done, value }, cancel() ends it).
export function file_source(file, handle = null) {
  return { name: file.name, size: file.size, handle, open: async () => file_reader(file) };
}

let reading_worker = null;
let last_read = 0;

// The reading worker, made before the first open needs it.
function start_reading_worker() {
  if (reading_worker) return reading_worker;
  try {
    reading_worker = new Worker('file_reader.js');
  } catch {
    reading_worker = null;
  }
  return reading_worker;
}

// The file's pieces as the reading worker hands them over; where no worker can be had, the
// file's own stream, read here.
function file_reader(file) {
  const worker = start_reading_worker();
  if (!worker) return file.stream().getReader();
  const id = ++last_read;
  const pieces = [];
  let end = null,
    wake = null;
  const take = ({ data }) => {
    if (data.id !== id) return;
    if (data.piece) pieces.push(data.piece);
    else end = data;
    if (wake) wake();
  };
  const close = () => worker.removeEventListener('message', take);
  worker.addEventListener('message', take);
  worker.postMessage({ id, file });
  return {
    async read() {
      while (!pieces.length && !end) await new Promise(resolve => (wake = resolve));
      wake = null;
      if (pieces.length) {
        const value = pieces.shift();
        worker.postMessage({ id, fed: value.length });
        return { done: false, value };
      }
      close();
      if (end.error) throw new Error(end.error);
      return { done: true, value: undefined };
    },
    async cancel() {
      worker.postMessage({ cancel: id });
      close();
    },
  };
}

// A reload reads the file again as it is now: a handle gives the file anew, a file chosen in
// the open dialog is read as it was chosen.
async function fresh_source(source) {
  if (source.handle) return file_source(await source.handle.getFile(), source.handle);
  if (source.url) return url_source(source.url, source.name);
  return source;
}

// The open command: the browser's file picker where it has one, whose handle lets a reload read
// the file again as it is then; else the plain chooser. Either way the keys go to the view once
// it closes.
export async function choose_file(app) {
  if (!window.showOpenFilePicker) {
    app.elements.file.click();
    app.elements.viewport.focus();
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
  } finally {
    app.elements.viewport.focus();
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
    async open() {
      const answer = await fetch(url, { credentials: 'same-origin', cache: 'no-store' });
      if (!answer.ok) throw new Error(`${answer.status}`);
      this.size = Number(answer.headers.get('Content-Length')) || 0;
      return answer.body.getReader();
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

// Feeds the loader from the source's reader; true when the file was read to its end, false
// when the load was stopped or the loader wanted no more.
async function feed(app, reader, loading) {
  const started = loading.started;
  let turn = performance.now();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (loading.stop) return false;
      if (done) return true;
      for (let at = 0; at < value.length;) {
        const taken = face.load_feed(app.face, value.subarray(at));
        if (taken < 0) return false; // the text ended (Ctrl+Z) or memory ran out
        at += taken;
        loading.read += taken;
      }
      const now = performance.now();
      if (!loading.shown && app.top < NEAR_TOP && first_screen_in(app)) {
        show_first_screen(app, loading);
        // The first screen is shown before the loader goes on; the reader reads meanwhile.
        await after_frame();
        turn = performance.now();
        if (loading.stop) return false;
        continue;
      }
      if (now - turn < TURN_MS) continue;
      if (!loading.shown && first_screen_in(app)) show_first_screen(app, loading);
      if (now - started >= app.face.model.progress_delay_ms) {
        // A load shorter than the model's delay shows no progress.
        loading.share = face.load_share(app.face, loading.read, loading.size);
        draw_now(app);
      }
      await next_turn();
      turn = performance.now();
      if (loading.stop) return false;
    }
  } finally {
    reader.cancel().catch(() => {}); // the load wants no more: the rest is not read
  }
}

// Whether the lines of the screen at the top line are loaded (or the top line is past them).
function first_screen_in(app) {
  return face.has_line(app.face, app.top + visible_lines(app));
}

function show_first_screen(app, loading) {
  loading.shown = true;
  draw_now(app);
  app.first_screen_ms = performance.now() - loading.started;
}

// Loads source in place of the open document. The top line is kept, clamped into the new
// document, as the window keeps its scroll position. With keep (a reload) the open document
// stays until the new one is read whole: a read that fails or runs out of memory, or a stop,
// leaves it shown as it was, and the message says so.
//
// The load takes its place at once, so opens close together form a chain: each stops the one
// before it and waits for its end, and a load stopped before it began reads nothing. Only the
// last of them reads its file; a load stopped by a later open shows nothing of what it read.
export async function load(app, source, keep = false) {
  let finish;
  const loading = {
    stop: false,
    superseded: false,
    share: -1,
    shown: false,
    started: 0,
    read: 0,
    done: new Promise(resolve => (finish = resolve)),
  };
  const previous = app.loading;
  app.loading = loading;
  if (previous) {
    previous.stop = true;
    previous.superseded = true;
    await previous.done;
  }
  let result = app.face.model.load_stopped,
    failed = false,
    kept = false;
  const whole_lines = app.whole_lines;
  if (!loading.stop) {
    app.selection = null;
    say(app, '');
    app.elements.welcome.hidden = true;
    set_name(app, source.name);
    if (!keep) app.lines = 0; // the lines of the document being read are counted at its end
    app.documents++; // a find of the document before is over
    loading.started = performance.now();
    // The reading starts first: the loader's memory is made ready while the first pieces come.
    let reader = null;
    try {
      reader = await source.open();
    } catch {
      failed = true; // the file did not open: the view shows an empty document
    }
    loading.size = source.size; // known once the source is open
    if (!face.load_start(app.face, source.size, keep, whole_lines)) {
      result = app.face.model.load_out_of_memory;
      if (reader) reader.cancel().catch(() => {});
    } else {
      try {
        if (reader && (await feed(app, reader, loading))) face.load_end_of_file(app.face);
      } catch {
        failed = true; // a read error ends the file like its end: the lines read so far stay
      }
      result = face.load_finish(app.face, loading.stop);
    }
    if (keep) {
      kept = failed || loading.stop || result !== app.face.model.load_complete;
      face.load_keep(app.face, !kept);
    }
  }
  if (app.loading === loading) app.loading = null;
  if (!loading.superseded) {
    // Stopped before it began (Esc while it waited), the lines are the previous load's, whose
    // name the bar shows.
    app.lines = face.line_count(app.face);
    app.top = Math.min(app.top, app.lines);
    if (loading.started) app.load_ms = performance.now() - loading.started;
    app.load_result = result;
    // What the file holds that the view does not show as it stands, for the lines now shown.
    const said =
      loading.started && !kept
        ? show_report(app, face.load_report(app.face), source.name, whole_lines)
        : '';
    if (kept) say(app, reload_failure(app, source, failed, result));
    else if (result === app.face.model.load_out_of_memory) say(app, TEXTS.out_of_memory(app.lines));
    else if (failed)
      say(app, loading.read ? TEXTS.unreadable(source.name) : TEXTS.not_opened(source.name));
    else if (said) say(app, said);
    paint(app);
    measure_widest(app); // in slices: the view answers meanwhile
  }
  finish();
  return result;
}

function set_name(app, name) {
  app.elements.name.textContent = name;
  document.title = `${name} — ${TEXTS.title}`;
}

// A document opened anew is read as the viewer reads it; a reload keeps the reading chosen.
export async function open_source(app, source) {
  app.source = source;
  app.whole_lines = false;
  return load(app, source);
}

// Why a reload left the document as it was.
function reload_failure(app, source, failed, result) {
  const model = app.face.model;
  if (result === model.load_out_of_memory || result === model.load_not_opened)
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

// The first visit, or a page opened without a document: how to open one, in the view's place.
export function show_welcome(app) {
  const welcome = app.elements.welcome;
  welcome.textContent = TEXTS.welcome;
  welcome.hidden = Boolean(app.source);
}

export function attach_open(app) {
  start_reading_worker();
  const input = app.elements.file;
  // The chooser is the browser's own; once it closes the keys go to the view again.
  app.elements.open.addEventListener('click', () => choose_file(app));
  input.addEventListener('cancel', () => app.elements.viewport.focus());
  input.addEventListener('change', () => {
    app.elements.viewport.focus();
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
