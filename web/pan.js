// Sideways: the view pans in whole columns, so that every column of a line wider than the
// view can be read. The lines move; the status and the margin rule stay where the window has
// them. → and ← move a column, a wheel turned with Shift or a touchpad's sideways stroke
// gathers its pixels into columns, a finger drags, and a scroll bar under the view shows
// where the view is whenever a line is wider than it.
import * as face from './face.js';
import { paint, after_frame } from './view.js';
import { next_turn } from './open.js';

const NOTCH_COLUMNS = 4; // a wheel's notch, sideways
const LINES_A_CALL = 20000; // lines the widest line is looked for in, a call at a time
const TURN_MS = 25;

// The whole notches of a wheel's event, 0 for a touchpad's stroke: a wheel scrolls by lines
// or pages, or by pixels in notches of 120 in the older delta (old_delta, the axis's own).
export function wheel_notches(event, old_delta) {
  if (event.deltaMode !== WheelEvent.DOM_DELTA_PIXEL) return 1;
  return old_delta && old_delta % 120 === 0 ? Math.abs(old_delta) / 120 : 0;
}

// The columns the view shows whole.
export function view_columns(app) {
  return Math.max(1, Math.floor(app.view.width / app.face.model.cell_width));
}

// The furthest the view pans: the widest line's last column at the view's right edge.
export function widest_left(app) {
  return Math.max(0, app.widest - view_columns(app));
}

export function pan_to(app, left) {
  if (app.loading) return;
  const clamped = Math.max(0, Math.min(widest_left(app), Math.trunc(left)));
  if (clamped === app.left) return;
  app.left = clamped;
  paint(app);
}

export const pan_by = (app, columns) => pan_to(app, app.left + columns);

// The width of a column on the screen, in CSS pixels.
export function column_width(app) {
  return (app.face.model.cell_width * app.view.scale) / app.view.ratio;
}

// Pixels of a sideways stroke, gathered until they make whole columns.
export function gather_sideways(app, pixels) {
  const column = column_width(app);
  app.pan_rest += pixels;
  const columns = Math.trunc(app.pan_rest / column);
  app.pan_rest -= columns * column;
  if (columns) pan_by(app, columns);
}

// After a load: the widest line, looked for in slices, and the view's pan kept within it.
export async function measure_widest(app) {
  const documents = app.documents;
  let line = 0;
  app.widest = 0;
  // The document's end is shown first; the walk takes the turns after that frame.
  await after_frame();
  if (app.documents !== documents || app.loading) return;
  let turn = performance.now();
  do {
    line = face.widest(app.face, line, LINES_A_CALL);
    if (performance.now() - turn >= TURN_MS) {
      app.widest = Math.max(app.widest, face.widest_cells(app.face));
      update_sideways_bar(app);
      await next_turn();
      if (app.documents !== documents || app.loading) return;
      turn = performance.now();
    }
  } while (line >= 0);
  app.widest = face.widest_cells(app.face);
  app.left = Math.min(app.left, widest_left(app));
  paint(app);
}

// The scroll bar under the view: the browser's own, over a space as wide as the widest line.
function update_sideways_bar(app) {
  const { hscroll, hspace } = app.elements;
  const wide = app.widest > view_columns(app) && !app.loading;
  if (hscroll.hidden === wide) hscroll.hidden = !wide;
  if (!wide) return;
  const column = column_width(app);
  hspace.style.width = `${(app.widest + (hscroll.clientWidth / column - view_columns(app))) * column}px`;
  const wanted = app.left * column;
  if (Math.abs(hscroll.scrollLeft - wanted) >= 1) {
    app.sideways_set = wanted;
    hscroll.scrollLeft = wanted;
  }
  hscroll.setAttribute('aria-valuemax', String(widest_left(app)));
  hscroll.setAttribute('aria-valuenow', String(app.left));
}

export function attach_pan(app) {
  const { hscroll } = app.elements;
  app.left = 0;
  app.widest = 0;
  app.pan_rest = 0;
  hscroll.addEventListener('scroll', () => {
    if (app.sideways_set !== undefined && Math.abs(hscroll.scrollLeft - app.sideways_set) < 1) {
      app.sideways_set = undefined;
      return;
    }
    app.sideways_set = undefined;
    pan_to(app, Math.round(hscroll.scrollLeft / column_width(app)));
  });
  // Sideways wheel turns and strokes over the view; the up-and-down ones are input.js's.
  app.elements.main.addEventListener(
    'wheel',
    event => {
      if (event.ctrlKey) return;
      const sideways = event.deltaX !== 0 ? event.deltaX : event.shiftKey ? event.deltaY : 0;
      if (!sideways) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (app.loading) return;
      const notches = wheel_notches(
        event,
        event.wheelDeltaX || (event.shiftKey ? event.wheelDeltaY : 0),
      );
      if (notches) {
        app.pan_rest = 0;
        pan_by(app, Math.sign(sideways) * notches * NOTCH_COLUMNS);
      } else {
        gather_sideways(app, sideways);
      }
    },
    { passive: false, capture: true },
  );
  app.after_paint.push(update_sideways_bar);
}
