// The WebAssembly face of the core: starting it, and the calls the page makes, with pictures
// and text read out of the module's memory. The memory grows with the document, so every read
// takes the module's current view of it.
//
// Two builds of the same module: in a page isolated from other origins (the site's service
// worker asks for it, as can the server) the threaded one, whose memory is shared with a few
// workers that bring in fresh pages while a document loads; anywhere else the plain one.
//
// The figures of the view and the printer (the line's height, the load's results, the papers,
// the margins ...) come from the module too, as face.model: the page keeps no copy of them.

const can_share = () =>
  self.crossOriginIsolated === true && (navigator.hardwareConcurrency || 1) > 1;

async function create_module() {
  if (can_share()) {
    try {
      const { default: create_face } = await import('./pisarel_face_threads.js');
      return { m: await create_face(), threads: true };
    } catch {
      // A browser that cannot make shared memory this size after all: the plain module does.
    }
  }
  const { default: create_face } = await import('./pisarel_face.js');
  return { m: await create_face(), threads: false };
}

export async function start_face() {
  const { m, threads } = await create_module();
  m._web_start();
  const table = new Uint32Array(m.HEAPU8.buffer, m._web_cp866_table() >>> 0, 256).slice();
  // Typed text to the document's bytes: every character the fonts draw, by the same table
  // the copied text comes from, so what is copied can be found again.
  const to_cp866 = new Map();
  for (let b = 1; b < 256; b++) {
    const c = String.fromCodePoint(table[b]);
    if (!to_cp866.has(c)) to_cp866.set(c, b);
  }
  const decoder = new TextDecoder();
  const model = JSON.parse(c_string(m, decoder, m._web_model()));
  const build = c_string(m, decoder, m._web_build_id());
  return {
    m,
    threads,
    model,
    build,
    to_cp866,
    decoder,
    encoder: new TextEncoder(),
    images: new Map(),
  };
}

const address = pointer => pointer >>> 0; // above 2 GB a pointer arrives as a negative number

function c_string(m, decoder, pointer) {
  const at = address(pointer);
  const end = m.HEAPU8.indexOf(0, at);
  return decoder.decode(m.HEAPU8.slice(at, end));
}

// A picture in the module's memory as ImageData, or null when the module had no memory for it.
// Shared memory cannot back an ImageData, so the threaded module's pictures are copied into one
// kept for each size.
function image_at(face, pointer, width, height) {
  if (!pointer) return null;
  const bytes = new Uint8ClampedArray(face.m.HEAPU8.buffer, address(pointer), width * height * 4);
  if (!face.threads) return new ImageData(bytes, width, height);
  const key = `${width}x${height}`;
  let image = face.images.get(key);
  if (!image) {
    if (face.images.size >= 4) face.images.clear(); // sizes of the past: a resize, a print
    image = new ImageData(width, height);
    face.images.set(key, image);
  }
  image.data.set(bytes);
  return image;
}

// The view, width x height picture pixels at top, each a scale x scale square.
// The view, width x height picture pixels at top with the lines from column left on, each
// pixel a scale x scale square.
export function draw_view(face, top, left, width, height, scale) {
  return image_at(
    face,
    face.m._web_draw_view(top, left, width, height, scale),
    width * scale,
    height * scale,
  );
}

export function draw_load_band(face, share, width, scale) {
  return image_at(
    face,
    face.m._web_draw_load_band(share, width, scale),
    width * scale,
    face.model.line_height * scale,
  );
}

export const line_count = face => face.m._web_line_count();
// The widest line's cells, looked for in slices: widest() looks through max_lines lines from
// line on (0 begins again) and returns the line to go on from, or -1 at the end.
export const widest = (face, line, max_lines) => face.m._web_widest(line, max_lines);
export const widest_cells = face => face.m._web_widest_cells();
export const has_line = (face, index) => face.m._web_has_line(index) !== 0;

// The workers a load may use: those of the pool when every one of them has started. A thread
// given a worker still starting would wait for the page's next turn, and a load that ends
// within the turn joins its threads.
function ready_workers(face) {
  const pool = face.threads && face.m.PThread ? face.m.PThread.unusedWorkers : [];
  return pool.every(worker => worker.loaded) ? pool.length : 0;
}

// The load, fed slice by slice (see open.js). With keep the open document stays shown until
// load_keep says whether the lines read take its place (a reload that failed keeps it).
// whole_lines reads the file's own lines rather than the viewer's.
export function load_start(face, size, keep = false, whole_lines = false) {
  face.load_helpers = ready_workers(face);
  face.m._web_set_load_helpers(face.load_helpers);
  return face.m._web_load_start(size, keep ? 1 : 0, whole_lines ? 1 : 0) !== 0;
}
export const load_finish = (face, stopped) => face.m._web_load_finish(stopped ? 1 : 0);
export const load_keep = (face, use_new) => face.m._web_load_keep(use_new ? 1 : 0);

// What the last load found of its file: the lines the viewer's reading leaves out, by cause,
// and whether its first bytes look like a text document or like UTF-8.
export function load_report(face) {
  const n = new Int32Array(face.m.HEAPU8.buffer, address(face.m._web_load_report()), 5);
  return {
    unterminated: n[0],
    long_lines: n[1],
    nul_lines: n[2],
    not_shown: n[0] + n[1] + n[2],
    control_percent: n[3],
    not_text: (n[4] & 1) !== 0,
    utf8: (n[4] & 2) !== 0,
  };
}

// Writes as much of bytes as the loader takes now; returns the count, or -1 once it wants no
// more.
export function load_feed(face, bytes) {
  const into = address(face.m._web_load_next());
  if (!into) return -1;
  const count = Math.min(face.m._web_load_room(), bytes.length);
  face.m.HEAPU8.set(bytes.subarray(0, count), into);
  face.m._web_load_took(count);
  return count;
}

// The end of the file: whatever the loader still holds is its last part.
export function load_end_of_file(face) {
  while (address(face.m._web_load_next())) face.m._web_load_took(0);
}

// Text as CP866 bytes, or null when a character has no byte (it cannot be in a document).
export function to_cp866(face, text) {
  const bytes = [];
  for (const c of text) {
    const b = face.to_cp866.get(c);
    if (b === undefined) return null;
    bytes.push(b);
  }
  return Uint8Array.from(bytes);
}

// The top line a find-next from top moves the view to: the first line below it holding the
// bytes; -1 when there is none (also when the module has no memory for the text).
export function find_next(face, bytes, top) {
  const room = address(face.m._web_needle(bytes.length));
  if (!room) return -1;
  face.m.HEAPU8.set(bytes, room);
  return face.m._web_find_next(top);
}

// The page's own find (see find.js): the text to find, in UTF-8; false when no document can
// hold it.
export function find_prepare(face, text, match_case) {
  put_text(face, face.m._web_find_text, text);
  return face.m._web_find_prepare(match_case ? 1 : 0) !== 0;
}

// Text in UTF-8 at the room the module's call gives for its length.
function put_text(face, room_for, text) {
  const bytes = face.encoder.encode(text);
  const room = address(room_for(bytes.length)); // first: the call may grow the memory
  face.m.HEAPU8.set(bytes, room);
}

// The first match after character after of line (-1: from its start) within max_lines lines:
// 1 found (found()), 0 not yet (go on from walk_line()), -1 the end reached.
export const find_forward = (face, line, after, max_lines) =>
  face.m._web_find_forward(line, after, max_lines);
export const walk_line = face => face.m._web_walk_line();

// The last match in lines first ... last before character before of line last; true when
// there is one (found()).
export const find_last = (face, first, last, before) =>
  face.m._web_find_last(first, last, before) !== 0;

export function found(face) {
  const n = new Int32Array(face.m.HEAPU8.buffer, address(face.m._web_found()), 5);
  return { line: n[0], start: n[1], end: n[2], column: n[3], end_column: n[4] };
}

// A count of every match in slices: count() takes max_lines lines from line on and returns the
// line to go on from, or -1 at the end; counted() is [all, those before the mark].
export const count_start = face => face.m._web_count_start();
export const count = (face, line, max_lines, mark) =>
  face.m._web_count(line, max_lines, mark.line, mark.start);
export function counted(face) {
  const n = new Int32Array(face.m.HEAPU8.buffer, address(face.m._web_counted()), 2);
  return [n[0], n[1]];
}

// The matches in lines top ... top + lines - 1: { line, start, column, end_column } each.
export function view_matches(face, top, lines) {
  const at = address(face.m._web_view_matches(top, lines));
  const total = face.m._web_view_match_count();
  const n = new Int32Array(face.m.HEAPU8.buffer, at, total * 4);
  const matches = [];
  for (let k = 0; k < total; k++)
    matches.push({
      line: n[4 * k],
      start: n[4 * k + 1],
      column: n[4 * k + 2],
      end_column: n[4 * k + 3],
    });
  return matches;
}

// The view's moves, clamped into 0 ... line count. move is one of face.model.moves.
export const scroll_target = (face, top, lines, visible, move) =>
  face.m._web_scroll_target(top, lines, visible, face.model.moves[move]);
export const clamp_top = (face, top, lines) => face.m._web_clamp_top(top, lines);
export const visible_lines = (face, height) => face.m._web_visible_lines(height);
// The lines a wheel notch moves for a delta as Windows counts it (positive away from the user).
export const wheel_notch_lines = (face, delta) => face.m._web_wheel_notch_lines(delta);

// Pixels gathered by a drag at scale and ratio: the whole lines they make and what is left.
export function drag_lines(face, gathered, scale, ratio) {
  return {
    lines: face.m._web_drag_lines(gathered, scale, ratio),
    rest: face.m._web_drag_rest(gathered, scale, ratio),
  };
}

// The scroll bar's thumb on a track of track pixels.
export function scroll_thumb(face, top, lines, visible, track) {
  return {
    size: face.m._web_thumb_size(top, lines, visible, track),
    travel: face.m._web_thumb_travel(top, lines, visible, track),
    offset: face.m._web_thumb_offset(top, lines, visible, track),
  };
}
export const thumb_drag_top = (face, top, lines, at, travel) =>
  face.m._web_thumb_drag_top(top, lines, at, travel);

// The text of the cells from (first_line, first_column) to before end_column of last_line,
// end_column -1 for the whole of that line. Null when the module cannot make it: then
// face.text_failure is TEXT_TOO_LARGE (past TEXT_LIMIT_MB of UTF-8) or TEXT_NO_MEMORY.
export const TEXT_TOO_LARGE = 1,
  TEXT_NO_MEMORY = 2,
  TEXT_LIMIT_MB = 64;
export function text_of(face, first_line, first_column, last_line, end_column) {
  const at = address(face.m._web_text(first_line, first_column, last_line, end_column));
  face.text_failure = face.m._web_text_failure();
  if (!at) return null;
  const length = face.m._web_text_length();
  const bytes = face.m.HEAPU8.subarray(at, at + length);
  return face.decoder.decode(face.threads ? bytes.slice() : bytes); // not from shared memory
}

// The print layout on the named paper of face.model.papers, the margins in hundredths of a
// millimetre: the page count, where the page bitmap goes on the paper (in printer pixels),
// its size, the printer's pixels and the lines a page holds. landscape turns the paper;
// fit_width widens the page to the widest line (the paper's sheet turned too: sheet).
const paper_index = (face, paper) =>
  Math.max(
    0,
    face.model.papers.findIndex(each => each.name === paper),
  );

export function print_layout(face, paper, margins, { landscape = false, fit_width = false } = {}) {
  const index = paper_index(face, paper);
  const pages = face.m._web_print_layout(
    index,
    margins.left,
    margins.top,
    margins.right,
    margins.bottom,
    landscape ? 1 : 0,
    fit_width ? 1 : 0,
  );
  const n = new Int32Array(face.m.HEAPU8.buffer, address(face.m._web_print_layout_numbers()), 9);
  return {
    pages,
    paper: face.model.papers[index],
    sheet: landscape
      ? { width: face.model.papers[index].height, height: face.model.papers[index].width }
      : { width: face.model.papers[index].width, height: face.model.papers[index].height },
    landscape,
    dest: { x: n[0], y: n[1], width: n[2], height: n[3] },
    width: n[4],
    height: n[5],
    res_x: n[6],
    res_y: n[7],
    lines_per_page: n[8],
  };
}

// The lines on the printed page, not fitted: those cut at its edge, the widest line's cells,
// the cells a page holds, and whether the paper turned would hold the widest.
export function print_cut(face, paper, margins, landscape) {
  const at = face.m._web_print_cut(
    paper_index(face, paper),
    margins.left,
    margins.top,
    margins.right,
    margins.bottom,
    landscape ? 1 : 0,
  );
  const n = new Int32Array(face.m.HEAPU8.buffer, address(at), 4);
  return { cut: n[0], widest: n[1], page_columns: n[2], turning_keeps: n[3] !== 0 };
}

export function draw_print_page(face, layout, page) {
  return image_at(face, face.m._web_draw_print_page(page), layout.width, layout.height);
}

export const load_share = (face, bytes_read, file_size) =>
  face.m._web_load_share(bytes_read, file_size);

// The search of a folder's documents (see folder.js), by the find's rules: the text to find;
// false when no document can hold it.
export function folder_prepare(face, text, match_case) {
  put_text(face, face.m._web_folder_text, text);
  return face.m._web_folder_prepare(match_case ? 1 : 0) !== 0;
}

// A file's bytes go in piece by piece after folder_file_start, each scanned up to its last line
// feed (last: the file's end). Returns the lines with a match kept of the piece, at most room:
// { line (the file's, from 1), view_line, text, matches: [{ start, end, column, end_column }] },
// with start and end indices into text; and every line and match it found, kept or not, and
// whether the file's text has ended (the rest need not be read).
export const folder_file_start = face => face.m._web_folder_file_start();

export function folder_scan(face, bytes, last, room) {
  const into = address(face.m._web_folder_room(bytes.length));
  face.m.HEAPU8.set(bytes, into);
  const kept = face.m._web_folder_scan(bytes.length, last ? 1 : 0, room);
  const heap = face.m.HEAPU8;
  const counts = new Int32Array(heap.buffer, address(face.m._web_folder_counts()), 2);
  const result = { lines: [], found: counts[0], matches: counts[1] };
  result.ended = face.m._web_folder_ended() !== 0;
  if (!kept) return result;
  const n = new Int32Array(
    heap.buffer,
    address(face.m._web_folder_numbers()),
    face.m._web_folder_number_count(),
  );
  const texts = address(face.m._web_folder_texts());
  for (let at = 0, k = 0; k < kept; k++) {
    const [line, view_line, start, length, count] = n.subarray(at, at + 5);
    at += 5;
    const bytes = heap.subarray(texts + start, texts + start + length);
    const matches = [];
    for (let m = 0; m < count; m++, at += 4)
      matches.push({ start: n[at], end: n[at + 1], column: n[at + 2], end_column: n[at + 3] });
    const text = face.decoder.decode(face.threads ? bytes.slice() : bytes);
    result.lines.push({ line, view_line, text, matches });
  }
  return result;
}
