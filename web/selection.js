// Selection by cells across lines, copy as Unicode, select all, the visible lines as text for
// screen readers.
import { text_of, TEXT_TOO_LARGE, TEXT_LIMIT_MB } from './face.js';
import { visible_lines } from './view.js';
import { say } from './open.js';
import { TEXTS } from './texts.js';

// A cell of the document under a point of the canvas.
function cell_at(app, event) {
  const box = app.canvas.getBoundingClientRect();
  const { ratio, scale } = app.view;
  const x = ((event.clientX - box.left) * ratio) / scale;
  const y = ((event.clientY - box.top) * ratio) / scale;
  const { line_height, cell_width } = app.face.model;
  const line = app.top + Math.floor(Math.max(0, y) / line_height);
  return {
    line: Math.min(line, Math.max(0, app.lines - 1)),
    column: app.left + Math.floor(Math.max(0, x) / cell_width),
  };
}

// The selection in reading order: from its first cell to its last, both included.
function ordered(selection) {
  const { anchor: a, focus: b } = selection;
  const a_first = a.line < b.line || (a.line === b.line && a.column <= b.column);
  return a_first ? [a, b] : [b, a];
}

export function selected_text(app) {
  if (!app.selection || !app.lines) return '';
  const [first, last] = ordered(app.selection);
  const end = last.column === Infinity ? -1 : last.column + 1;
  return text_of(app.face, first.line, first.column, last.line, end);
}

export function select_all(app) {
  if (app.loading || !app.lines) return;
  app.selection = {
    anchor: { line: 0, column: 0 },
    focus: { line: app.lines - 1, column: Infinity },
  };
  show_selection(app);
}

// The selected cells of the visible lines, drawn over the canvas, never into it.
function show_selection(app) {
  const layer = app.elements.selection;
  layer.replaceChildren();
  if (!app.selection) return;
  const [first, last] = ordered(app.selection);
  const { ratio, scale } = app.view;
  const { line_height, cell_width } = app.face.model;
  const cell_w = (cell_width * scale) / ratio,
    cell_h = (line_height * scale) / ratio;
  const shown = visible_lines(app);
  for (let k = 0; k < shown; k++) {
    const line = app.top + k;
    if (line < first.line || line > last.line) continue;
    // In the view's columns: panned sideways, the columns before the first shown are off the
    // left.
    const from = Math.max(0, (line === first.line ? first.column : 0) - app.left);
    const to = line === last.line && last.column !== Infinity ? last.column + 1 - app.left : null;
    if (to !== null && to <= from) continue;
    const mark = document.createElement('div');
    mark.style.left = `${from * cell_w}px`;
    mark.style.top = `${k * cell_h}px`;
    mark.style.height = `${cell_h}px`;
    if (to === null) mark.style.right = '0';
    else mark.style.width = `${(to - from) * cell_w}px`;
    layer.append(mark);
  }
}

// The visible lines as text in the page, hidden from sight, in step with the view.
function show_lines_as_text(app) {
  const layer = app.elements.lines;
  if (app.loading) return;
  const shown = Math.min(visible_lines(app), app.lines - app.top);
  const key = `${app.top}:${shown}:${app.lines}`;
  if (layer.dataset.shown === key) return;
  layer.dataset.shown = key;
  const text = shown > 0 ? text_of(app.face, app.top, 0, app.top + shown - 1, -1) || '' : '';
  layer.replaceChildren(
    ...(text ? text.split('\n') : []).map(line => {
      const p = document.createElement('p');
      p.textContent = line;
      return p;
    }),
  );
}

export function attach_selection(app) {
  const canvas = app.canvas;
  canvas.addEventListener('pointerdown', event => {
    if (event.button !== 0 || app.loading || !app.lines) return;
    event.preventDefault();
    app.elements.viewport.focus();
    const cell = cell_at(app, event);
    app.selection = { anchor: cell, focus: cell };
    show_selection(app);
    canvas.setPointerCapture(event.pointerId);
    const move = moved => {
      app.selection.focus = cell_at(app, moved);
      show_selection(app);
    };
    const end = () => {
      canvas.removeEventListener('pointermove', move);
      canvas.removeEventListener('pointerup', end);
    };
    canvas.addEventListener('pointermove', move);
    canvas.addEventListener('pointerup', end);
  });
  document.addEventListener('copy', event => {
    if (event.target instanceof HTMLInputElement || !app.selection) return;
    event.preventDefault();
    const text = selected_text(app);
    if (text === null) {
      // nothing goes to the clipboard, and the reader is told why
      say(
        app,
        app.face.text_failure === TEXT_TOO_LARGE
          ? TEXTS.too_large_to_copy(TEXT_LIMIT_MB)
          : TEXTS.no_memory_for_copy,
      );
      return;
    }
    event.clipboardData.setData('text/plain', text);
  });
  app.after_paint.push(show_selection, show_lines_as_text);
}
