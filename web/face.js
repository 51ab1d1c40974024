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
  return { m, threads, model, to_cp866, decoder, images: new Map() };
}

const address = pointer => pointer >>> 0; // above 2 GB a pointer arrives as a negative number

function c_string(m, decoder, pointer) {
  const at = address(pointer);
  const end = m.HEAPU8.indexOf(0, at);
  return decoder.decode(m.HEAPU8.slice(at, end));
}

// A picture in the module's memory as ImageData. Shared memory cannot back an ImageData, so
// the threaded module's pictures are copied into one kept for each size.
function image_at(face, pointer, width, height) {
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
export function draw_view(face, top, width, height, scale) {
  return image_at(
    face,
    face.m._web_draw_view(top, width, height, scale),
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

// The workers a load may use: those of the pool when every one of them has started. A thread
// given a worker still starting would wait for the page's next turn, and a load that ends
// within the turn joins its threads.
function ready_workers(face) {
  const pool = face.threads && face.m.PThread ? face.m.PThread.unusedWorkers : [];
  return pool.every(worker => worker.loaded) ? pool.length : 0;
}

// The load, fed slice by slice (see open.js).
export function load_start(face, size) {
  face.load_helpers = ready_workers(face);
  face.m._web_set_load_helpers(face.load_helpers);
  return face.m._web_load_start(size) !== 0;
}
export const load_finish = (face, stopped) => face.m._web_load_finish(stopped ? 1 : 0);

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
// bytes; -1 when there is none.
export function find_next(face, bytes, top) {
  const room = address(face.m._web_needle(bytes.length));
  face.m.HEAPU8.set(bytes, room);
  return face.m._web_find_next(top);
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
// end_column -1 for the whole of that line.
export function text_of(face, first_line, first_column, last_line, end_column) {
  const at = address(face.m._web_text(first_line, first_column, last_line, end_column));
  const length = face.m._web_text_length();
  const bytes = face.m.HEAPU8.subarray(at, at + length);
  return face.decoder.decode(face.threads ? bytes.slice() : bytes); // not from shared memory
}

// The print layout on the named paper of face.model.papers, the margins in hundredths of a
// millimetre: the page count, where the page bitmap goes on the paper (in printer pixels),
// its size, the printer's pixels and the lines a page holds.
export function print_layout(face, paper, margins) {
  const index = Math.max(
    0,
    face.model.papers.findIndex(each => each.name === paper),
  );
  const pages = face.m._web_print_layout(
    index,
    margins.left,
    margins.top,
    margins.right,
    margins.bottom,
  );
  const n = new Int32Array(face.m.HEAPU8.buffer, address(face.m._web_print_layout_numbers()), 9);
  return {
    pages,
    paper: face.model.papers[index],
    dest: { x: n[0], y: n[1], width: n[2], height: n[3] },
    width: n[4],
    height: n[5],
    res_x: n[6],
    res_y: n[7],
    lines_per_page: n[8],
  };
}

export function draw_print_page(face, layout, page) {
  return image_at(face, face.m._web_draw_print_page(page), layout.width, layout.height);
}

export const load_share = (face, bytes_read, file_size) =>
  face.m._web_load_share(bytes_read, file_size);
