// A folder of documents beside the view: the button opens one (the browser's folder picker where
// it has one, else a chooser of folders), as does a folder dropped on the page; the panel lists
// its documents and searches them all for a text by the find's rules (the text a reader sees,
// markup codes are not text; case-blind unless "Учитывать регистр" is ticked). Each line with
// a match is a row: the document, its line as the view counts it, and the line with the match
// marked. The arrows move along the rows, Enter or a click opens the document at that line with
// the match as the find's current one. The files are read a piece at a time by a worker
// (folder_files.js) and scanned here in slices, so the page answers throughout; Esc stops a
// search. Nothing is sent anywhere: the bytes go from the files to the module and no further.
import * as face from './face.js';
import { file_source, next_turn, open_source } from './open.js';
import { show_found } from './find.js';
import { view_columns } from './pan.js';
import {
  chosen_documents,
  handle_documents,
  entry_documents,
  folder_pieces,
} from './folder_files.js';
import { TEXTS } from './texts.js';

const TURN_MS = 25; // the longest the search runs before the page's input is seen
const MAX_ROWS = 2000; // rows of the list; the lines past them are only counted
const CONTEXT = 24; // characters of a line kept before its first match in a row
const VIEW_CONTEXT = 8; // columns kept left of a match the view is panned to

// app.folder: { name, documents, rows (what the list shows: { document, line, view_line, text,
// matches } each, a document's own row with no line), active (the row chosen), run (the walk or
// search under way: { stop }) }.

const $ = id => document.getElementById(id);

function panel() {
  return {
    box: $('folder'),
    name: $('folder-name'),
    form: $('folder-find'),
    text: $('folder-text'),
    match_case: $('folder-case'),
    status: $('folder-status'),
    progress: $('folder-progress'),
    list: $('folder-list'),
    input: $('folder-input'),
  };
}

// The folder picker where the browser has one (its files then read as they are at each
// search), else the chooser of folders.
export async function choose_folder(app) {
  if (window.showDirectoryPicker) {
    let handle;
    try {
      handle = await window.showDirectoryPicker({ id: 'pisarel-folder' });
    } catch (error) {
      if (error && error.name === 'AbortError') return; // the user closed the picker
      handle = null; // a picker refused (a frame, a policy): the chooser does
    }
    if (handle) {
      await walk_folder(app, (alive, seen) => handle_documents(handle, alive, seen));
      return;
    }
  }
  panel().input.click();
}

// Stops the walk or search under way; whether one was.
function stop_run(app) {
  const run = app.folder.run;
  if (!run) return false;
  run.stop = true;
  if (run.pieces) run.pieces.stop();
  app.folder.run = null;
  return true;
}

// A folder's documents, listed as the walk of them gives them.
async function walk_folder(app, walk) {
  stop_run(app);
  const run = { stop: false };
  app.folder.run = run;
  const p = panel();
  p.box.hidden = false;
  p.status.value = TEXTS.folder_reading(0);
  let turn = performance.now();
  const seen = count => {
    if (performance.now() - turn < TURN_MS) return;
    turn = performance.now();
    p.status.value = TEXTS.folder_reading(count);
  };
  let folder = null;
  try {
    folder = await walk(() => !run.stop, seen);
  } catch {
    folder = null;
  }
  if (run.stop) return;
  app.folder.run = null;
  if (!folder) {
    p.status.value = TEXTS.folder_unreadable;
    return;
  }
  show_folder(app, folder);
}

function show_folder(app, { name, documents }) {
  stop_search(app); // its rows were of the folder before
  const p = panel();
  Object.assign(app.folder, { name, documents });
  p.box.hidden = false;
  p.name.textContent = name;
  p.name.title = name;
  show_documents(app);
  p.text.focus();
  p.text.select();
}

// The list of the folder's documents, each a row that opens it at its top.
function show_documents(app) {
  const { documents } = app.folder;
  app.folder.rows = documents.map((_, document) => ({ document }));
  app.folder.active = -1;
  panel().list.replaceChildren(...app.folder.rows.map((row, k) => row_element(app, row, k)));
  panel().status.value = documents.length
    ? TEXTS.folder_documents(documents.length)
    : TEXTS.folder_no_documents;
}

function row_element(app, row, index) {
  const item = document.createElement('li');
  item.id = `folder-row-${index}`;
  item.setAttribute('role', 'option');
  item.setAttribute('aria-selected', 'false');
  const where = document.createElement('span');
  where.className = 'where';
  const path = app.folder.documents[row.document].path;
  if (row.line === undefined) {
    where.textContent = path;
    item.append(where);
    return item;
  }
  where.textContent = `${path}:${row.view_line + 1}`;
  item.title = TEXTS.folder_file_line(row.line);
  const text = document.createElement('span');
  text.className = 'text';
  // From a little before the first match, so that it shows in a narrow panel.
  const from = Math.max(0, row.matches[0].start - CONTEXT);
  if (from > 0) text.append('…');
  let at = from;
  for (const match of row.matches) {
    text.append(row.text.slice(at, match.start));
    const mark = document.createElement('mark');
    mark.textContent = row.text.slice(match.start, match.end);
    text.append(mark);
    at = match.end;
  }
  text.append(row.text.slice(at));
  item.append(where, text);
  return item;
}

// Searches every document for the panel's text, the rows coming into the list as they are found.
async function search_folder(app) {
  const p = panel();
  const text = p.text.value;
  const match_case = p.match_case.checked;
  stop_run(app);
  if (!app.folder.documents) return;
  if (!text) {
    show_documents(app);
    return;
  }
  const { documents } = app.folder;
  const run = {
    stop: false,
    text,
    match_case,
    done: 0, // documents looked through
    lines: 0,
    documents_found: 0,
    unreadable: 0,
    started: performance.now(),
    scan_ms: 0, // of it in the module's scans: the benchmark's figures
  };
  app.folder.run = run;
  app.folder.rows = [];
  app.folder.active = -1;
  app.folder.search = run;
  p.list.replaceChildren();
  p.progress.max = documents.length;
  p.progress.value = 0;
  p.progress.hidden = false;
  const can_match = face.folder_prepare(app.face, text, match_case);
  const pieces = await folder_pieces(can_match ? documents : []);
  run.pieces = pieces;
  if (run.stop) {
    pieces.stop();
    return;
  }
  let shown = 0; // rows in the list
  const show = () => {
    const rows = app.folder.rows;
    const added = [];
    for (; shown < rows.length; shown++) added.push(row_element(app, rows[shown], shown));
    p.list.append(...added);
    p.progress.value = run.done;
    p.status.value = TEXTS.folder_searching(run, documents.length);
  };
  run.show = show;
  let turn = performance.now();
  let current = -1, // the document whose pieces come
    passed = -1, // a document whose rest is not scanned: its text ended, or it did not read
    found_in = -1;
  for (;;) {
    const piece = await pieces.next();
    if (run.stop) return;
    if (!piece) break;
    if (piece.unread) {
      run.unreadable += documents.length - run.done;
      break;
    }
    if (piece.bytes) pieces.scanned(piece.bytes.length);
    if (piece.index === passed) continue;
    if (piece.index !== current) {
      current = piece.index;
      face.folder_file_start(app.face);
    }
    if (piece.error) {
      run.unreadable++;
      passed = piece.index;
      run.done = piece.index + 1;
      continue;
    }
    const room = Math.max(0, MAX_ROWS - app.folder.rows.length);
    const scan_started = performance.now();
    const got = face.folder_scan(app.face, piece.bytes, piece.last, room);
    run.scan_ms += performance.now() - scan_started;
    for (const line of got.lines) app.folder.rows.push({ document: piece.index, ...line });
    run.lines += got.found;
    if (got.found && found_in !== piece.index) {
      found_in = piece.index;
      run.documents_found++;
    }
    if (got.ended) passed = piece.index;
    if (piece.last || got.ended) run.done = piece.index + 1;
    if (performance.now() - turn < TURN_MS) continue;
    show();
    await next_turn();
    if (run.stop) return;
    turn = performance.now();
  }
  run.done = documents.length;
  show();
  run.ms = performance.now() - run.started;
  app.folder.run = null;
  p.progress.hidden = true;
  p.status.value = TEXTS.folder_found(run, documents.length, app.folder.rows.length);
}

// Stops the search under way, its rows kept.
function stop_search(app) {
  const run = app.folder.run;
  if (!stop_run(app)) return false;
  const p = panel();
  p.progress.hidden = true;
  if (run.show) {
    run.show();
    p.status.value = TEXTS.folder_stopped(run, app.folder.documents.length);
  } else p.status.value = '';
  return true;
}

function set_active(app, index) {
  const { list } = panel();
  const rows = app.folder.rows || [];
  if (!rows.length) return;
  index = Math.max(0, Math.min(rows.length - 1, index));
  const was = list.querySelector('[aria-selected="true"]');
  if (was) was.setAttribute('aria-selected', 'false');
  app.folder.active = index;
  const item = $(`folder-row-${index}`);
  if (!item) return;
  item.setAttribute('aria-selected', 'true');
  list.setAttribute('aria-activedescendant', item.id);
  item.scrollIntoView({ block: 'nearest' });
}

// The row's document, opened at its line with its first match the find's current one.
async function open_row(app, index) {
  const row = app.folder.rows[index];
  if (!row) return;
  const documented = app.folder.documents[row.document];
  let file;
  try {
    file = await documented.get();
  } catch {
    panel().status.value = TEXTS.not_opened(documented.path);
    return;
  }
  const source = file_source(file, documented.handle);
  source.name = documented.path;
  app.top = row.line === undefined ? 0 : row.view_line;
  app.left = 0;
  await open_source(app, source);
  if (app.source !== source || app.loading || row.line === undefined) return;
  const search = app.folder.search;
  const match = row.matches[0];
  // A match past the view's right edge is brought into it, a few columns before it kept.
  if (match.end_column > view_columns(app)) app.left = Math.max(0, match.column - VIEW_CONTEXT);
  show_found(app, search.text, search.match_case, { line: row.view_line, ...match });
}

// The list's keys: the arrows, Page Up and Down, Home and End move along the rows, Enter opens.
function list_key(app, event) {
  const page = Math.max(1, Math.floor(panel().list.clientHeight / 24) - 1);
  const moves = {
    ArrowDown: 1,
    ArrowUp: -1,
    PageDown: page,
    PageUp: -page,
    Home: -Infinity,
    End: Infinity,
  };
  const active = app.folder.active;
  if (event.key in moves) {
    const to = active < 0 && moves[event.key] > 0 ? 0 : active + moves[event.key];
    set_active(app, to);
  } else if (event.key === 'Enter') {
    if (active >= 0) open_row(app, active);
  } else return;
  // The view's own keys stay with the view.
  event.preventDefault();
  event.stopPropagation();
}

function close_folder(app) {
  stop_search(app);
  panel().box.hidden = true;
  app.elements.viewport.focus();
}

export function attach_folder(app) {
  app.folder = { rows: [], active: -1, run: null, search: null };
  const p = panel();
  $('folder-open').addEventListener('click', () => choose_folder(app));
  $('folder-close').addEventListener('click', () => close_folder(app));
  p.input.addEventListener('change', () => {
    if (p.input.files.length) show_folder(app, chosen_documents(p.input.files));
    p.input.value = '';
  });
  p.form.addEventListener('submit', event => {
    event.preventDefault();
    search_folder(app);
  });
  p.text.addEventListener('keydown', event => {
    if (event.key !== 'ArrowDown') return;
    event.preventDefault();
    p.list.focus();
    if (app.folder.active < 0) set_active(app, 0);
  });
  p.list.addEventListener('keydown', event => list_key(app, event));
  p.list.addEventListener('click', event => {
    const item = event.target.closest('li');
    if (!item) return;
    const index = Number(item.id.slice('folder-row-'.length));
    set_active(app, index);
    open_row(app, index);
  });
  // Esc stops a search (or the walk of a folder) before anything else it does.
  document.addEventListener(
    'keydown',
    event => {
      if (event.key !== 'Escape' || !stop_search(app)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    },
    true,
  );
  // A dropped folder: its documents, where a file dropped is opened (open.js).
  document.addEventListener(
    'drop',
    event => {
      const item = [...(event.dataTransfer?.items || [])].find(each => each.kind === 'file');
      const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      if (!entry || !entry.isDirectory) return;
      event.preventDefault();
      event.stopPropagation();
      // The handle, where the browser gives one, reads the files as they are at each search.
      const handle = item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null;
      walk_folder(app, async (alive, seen) => {
        const directory = handle && (await handle.catch(() => null));
        return directory && directory.kind === 'directory'
          ? handle_documents(directory, alive, seen)
          : entry_documents(entry, alive, seen);
      });
    },
    true,
  );
}
