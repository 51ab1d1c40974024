// The WebAssembly face of the core: starting it, and the calls the page makes, with pictures
// and text read out of the module's memory. The memory grows with the document, so every read
// takes the module's current view of it.
//
// Two builds of the same module: in a page isolated from other origins (the site's service
// worker asks for it, as can the server) the threaded one, whose memory is shared with a few
// workers that bring in fresh pages while a document loads; anywhere else the plain one.
const LINE_HEIGHT = 19;
export const CELL_WIDTH = 8;
export { LINE_HEIGHT };

export const LOAD_COMPLETE = 0,
  LOAD_NOT_OPENED = 1,
  LOAD_STOPPED = 2,
  LOAD_OUT_OF_MEMORY = 3;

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
  const build = text_at(m, m._web_build_id());
  return { m, threads, build, to_cp866, decoder: new TextDecoder(), images: new Map() };
}

// A C string of the module's.
function text_at(m, pointer) {
  const bytes = m.HEAPU8.subarray(pointer >>> 0);
  return new TextDecoder().decode(bytes.slice(0, bytes.indexOf(0)));
}

const address = pointer => pointer >>> 0; // above 2 GB a pointer arrives as a negative number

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
    LINE_HEIGHT * scale,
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

// The load, fed slice by slice (see open.js). With keep the open document stays shown until
// load_keep says whether the lines read take its place (a reload that failed keeps it).
export function load_start(face, size, keep = false) {
  face.load_helpers = ready_workers(face);
  face.m._web_set_load_helpers(face.load_helpers);
  return face.m._web_load_start(size, keep ? 1 : 0) !== 0;
}
export const load_finish = (face, stopped) => face.m._web_load_finish(stopped ? 1 : 0);
export const load_keep = (face, use_new) => face.m._web_load_keep(use_new ? 1 : 0);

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

// The first line from first on holding the bytes, or -1 (also when the module has no memory
// for the text).
export function find(face, bytes, first) {
  const room = address(face.m._web_needle(bytes.length));
  if (!room) return -1;
  face.m.HEAPU8.set(bytes, room);
  return face.m._web_find(first);
}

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

// The print layout: the page count and the layout's numbers.
export function print_layout(face, printer, margins, ppmm) {
  const pages = face.m._web_print_layout(
    printer.size_x_mm,
    printer.size_y_mm,
    printer.res_x,
    printer.res_y,
    margins.left,
    margins.top,
    margins.right,
    margins.bottom,
    ppmm,
    ppmm,
  );
  const n = new Int32Array(face.m.HEAPU8.buffer, address(face.m._web_print_layout_numbers()), 6);
  return {
    pages,
    dest: { x: n[0], y: n[1], width: n[2], height: n[3] },
    width: n[4],
    height: n[5],
  };
}

export function draw_print_page(face, layout, page) {
  return image_at(face, face.m._web_draw_print_page(page), layout.width, layout.height);
}

export const load_share = (face, bytes_read, file_size) =>
  face.m._web_load_share(bytes_read, file_size);
