// Keys, the wheel and touch: the window's scrolling keys, the page's own commands, and wheel
// turns, touchpad strokes and finger drags turned into lines.
import { pan_by, gather_sideways, wheel_notches } from './pan.js';
import { wheel_notch_lines, drag_lines } from './face.js';
import { line_up, line_down, page_up, page_down, to_top, to_bottom, step_zoom } from './view.js';

// The window's scrolling keys; every other key without Ctrl does nothing in the view.
const SCROLL_KEYS = {
  PageUp: page_up,
  PageDown: page_down,
  End: to_bottom,
  Home: to_top,
  ArrowUp: line_up,
  ArrowDown: line_down,
  ArrowLeft: app => pan_by(app, -1),
  ArrowRight: app => pan_by(app, 1),
};

function in_a_field(event) {
  const target = event.target;
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLSelectElement ||
    target instanceof HTMLTextAreaElement ||
    target.closest?.('dialog')
  );
}

export function attach_keys(app, commands) {
  // Ctrl and a key: the page's commands, in place of the browser's (Ctrl+F opens our find box,
  // Ctrl+plus steps our scale rather than smoothing the picture).
  const with_ctrl = {
    o: commands.open,
    r: commands.reload,
    f: commands.find,
    p: commands.print,
    s: commands.save,
    a: commands.select_all,
    g: commands.go_to,
    '+': () => step_zoom(app, 1),
    '=': () => step_zoom(app, 1),
    '-': () => step_zoom(app, -1),
    0: () => step_zoom(app, -app.zoom),
  };
  const with_ctrl_shift = {
    p: commands.page_setup,
    o: commands.open_folder,
    l: commands.whole_lines,
  };
  // Keys of their own: F10 the menu of commands, F3 and Shift+F3 the find's next and previous.
  const function_keys = { F10: commands.menu, F3: commands.find_next };
  document.addEventListener('keydown', event => {
    if (event.key === 'Escape') {
      if (commands.escape()) event.preventDefault();
      return;
    }
    if (function_keys[event.key] && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      if (event.key === 'F3' && event.shiftKey) commands.find_previous();
      else function_keys[event.key]();
      return;
    }
    if ((event.ctrlKey || event.metaKey) && !event.altKey) {
      const keys =
        event.shiftKey && with_ctrl_shift[event.key.toLowerCase()] ? with_ctrl_shift : with_ctrl;
      const command = keys[event.key.toLowerCase()];
      if (!command || (event.key.toLowerCase() === 'a' && in_a_field(event))) return;
      event.preventDefault();
      command();
      return;
    }
    if (in_a_field(event) || event.altKey) return;
    const scroll = SCROLL_KEYS[event.key];
    if (!scroll) return;
    event.preventDefault();
    scroll(app);
  });
}

// A wheel's notch is one line, as the window's one line a message. Notches come as lines or
// pages, or as pixels in multiples of 120 in the old wheel delta; anything else is a touchpad's
// stroke, whose pixels are gathered until they make a line of the picture as shown.
export function attach_wheel(app) {
  // Over the view and over its scroll bar alike.
  app.elements.main.addEventListener(
    'wheel',
    event => {
      if (event.ctrlKey) return; // the browser's zoom: the view follows the new ratio
      event.preventDefault();
      if (app.loading || event.deltaY === 0) return;
      const notches = wheel_notches(event, event.wheelDeltaY);
      if (notches) {
        app.wheel_rest = 0;
        move_lines(app, wheel_notch_lines(app.face, -Math.sign(event.deltaY)) * notches);
      } else {
        gather_pixels(app, event.deltaY);
      }
    },
    { passive: false },
  );
}

function move_lines(app, lines) {
  for (let k = 0; k < Math.abs(lines); k++) (lines < 0 ? line_up : line_down)(app);
}

// Pixels of a stroke, CSS pixels down, gathered until they make lines of the picture as shown.
export function gather_pixels(app, pixels) {
  const gathered = app.wheel_rest + pixels;
  const { lines, rest } = drag_lines(app.face, gathered, app.view.scale, app.view.ratio);
  app.wheel_rest = rest;
  move_lines(app, lines);
}

// A finger dragged over the view moves the document with it, a line for each line's height
// and a column for each column's width.
export function attach_touch(app) {
  app.canvas.addEventListener('pointerdown', event => {
    if (event.pointerType !== 'touch' || app.loading) return;
    event.preventDefault();
    event.stopImmediatePropagation(); // a finger scrolls; the mouse selects
    app.wheel_rest = 0;
    app.pan_rest = 0;
    let last = event.clientY;
    let last_x = event.clientX;
    app.canvas.setPointerCapture(event.pointerId);
    const move = moved => {
      if (moved.pointerId !== event.pointerId) return;
      gather_pixels(app, last - moved.clientY);
      gather_sideways(app, last_x - moved.clientX);
      last = moved.clientY;
      last_x = moved.clientX;
    };
    const end = ended => {
      if (ended.pointerId !== event.pointerId) return;
      app.canvas.removeEventListener('pointermove', move);
      app.canvas.removeEventListener('pointerup', end);
      app.canvas.removeEventListener('pointercancel', end);
    };
    app.canvas.addEventListener('pointermove', move);
    app.canvas.addEventListener('pointerup', end);
    app.canvas.addEventListener('pointercancel', end);
  });
}
