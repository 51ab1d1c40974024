// The WebAssembly face of the core: starting it, and the calls the page makes, with pictures
// and text read out of the module's memory. The memory grows with the document, so every read
// takes the module's current view of it.
import create_face from './pisarel_face.js';

const LINE_HEIGHT = 19;
export const CELL_WIDTH = 8;
export { LINE_HEIGHT };

export const LOAD_COMPLETE = 0, LOAD_NOT_OPENED = 1, LOAD_STOPPED = 2, LOAD_OUT_OF_MEMORY = 3;

export async function start_face() {
  const m = await create_face();
  m._web_start();
  const table = new Uint32Array(m.HEAPU8.buffer, m._web_cp866_table() >>> 0, 256).slice();
  // Typed text to the document's bytes: every character the fonts draw, by the same table
  // the copied text comes from, so what is copied can be found again.
  const to_cp866 = new Map();
  for (let b = 1; b < 256; b++) {
    const c = String.fromCodePoint(table[b]);
    if (!to_cp866.has(c)) to_cp866.set(c, b);
  }
  return { m, to_cp866, decoder: new TextDecoder() };
}

const address = pointer => pointer >>> 0; // above 2 GB a pointer arrives as a negative number

function image_at(face, pointer, width, height) {
  const bytes = new Uint8ClampedArray(face.m.HEAPU8.buffer, address(pointer), width * height * 4);
  return new ImageData(bytes, width, height);
}

// The view, width x height picture pixels at top, each a scale x scale square.
export function draw_view(face, top, width, height, scale) {
  return image_at(face, face.m._web_draw_view(top, width, height, scale), width * scale,
    height * scale);
}

export function draw_load_band(face, share, width, scale) {
  return image_at(face, face.m._web_draw_load_band(share, width, scale), width * scale,
    LINE_HEIGHT * scale);
}

export const line_count = face => face.m._web_line_count();

// The load, fed slice by slice (see open.js).
export const load_start = (face, size) => face.m._web_load_start(size) !== 0;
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

// The first line from first on holding the bytes, or -1.
export function find(face, bytes, first) {
  const room = address(face.m._web_needle(bytes.length));
  face.m.HEAPU8.set(bytes, room);
  return face.m._web_find(first);
}

// The text of the cells from (first_line, first_column) to before end_column of last_line,
// end_column -1 for the whole of that line.
export function text_of(face, first_line, first_column, last_line, end_column) {
  const at = address(face.m._web_text(first_line, first_column, last_line, end_column));
  const length = face.m._web_text_length();
  return face.decoder.decode(face.m.HEAPU8.subarray(at, at + length));
}

// The print layout: the page count and the layout's numbers.
export function print_layout(face, printer, margins, ppmm) {
  const pages = face.m._web_print_layout(printer.size_x_mm, printer.size_y_mm, printer.res_x,
    printer.res_y, margins.left, margins.top, margins.right, margins.bottom, ppmm, ppmm);
  const n = new Int32Array(face.m.HEAPU8.buffer, address(face.m._web_print_layout_numbers()), 6);
  return { pages, dest: { x: n[0], y: n[1], width: n[2], height: n[3] }, width: n[4], height: n[5] };
}

export function draw_print_page(face, layout, page) {
  return image_at(face, face.m._web_draw_print_page(page), layout.width, layout.height);
}

export const load_share = (face, bytes_read, file_size) => face.m._web_load_share(bytes_read, file_size);
