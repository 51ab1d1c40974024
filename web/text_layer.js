// The printed page's text under its picture: each line of the page as text on its cells, in
// a layer the page's picture covers, so that it never shows on paper while the PDF a browser
// saves of the pages can be searched and copied from. Its characters are the copied text's,
// by the fonts' own table.
import { text_of } from './face.js';

// A monospaced font's advance is about 0.6 of its size: the size that puts a character on
// each cell.
const ADVANCE = 0.6;

// The text of page page (from 0) of layout, placed on box: the page bitmap's area on the
// sheet, in millimetres; null when the memory for the text cannot be had.
export function page_text_layer(app, layout, page, box) {
  const layer = document.createElement('div');
  layer.className = 'text';
  layer.style.left = `${box.left}mm`;
  layer.style.top = `${box.top}mm`;
  layer.style.width = `${box.width}mm`;
  layer.style.height = `${box.height}mm`;
  const first = page * layout.lines_per_page;
  const last = Math.min(app.lines, first + layout.lines_per_page) - 1;
  if (last < first) return layer;
  const { line_height, cell_width } = app.face.model;
  const cell_w = (cell_width * box.width) / layout.width;
  const cell_h = (line_height * box.height) / layout.height;
  layer.style.fontSize = `${cell_w / ADVANCE}mm`;
  layer.style.lineHeight = `${cell_h}mm`;
  const text = text_of(app.face, first, 0, last, -1);
  if (text === null) return null; // no memory for it
  const lines = text.split('\n');
  for (const [k, text] of lines.entries()) {
    const line = document.createElement('div');
    line.style.top = `${k * cell_h}mm`;
    line.textContent = text;
    layer.append(line);
  }
  return layer;
}
