// The view: the canvas in device pixels with the window's picture at a whole-number scale,
// the top line and the moves of it, and the scroll bar beside the canvas.
import * as face from './face.js';
import { draw_view, draw_load_band } from './face.js';
import { TEXTS } from './texts.js';
import { say } from './open.js';

const MAX_SCALE = 4;

// The scale the screen asks for: each picture pixel a whole number of device pixels.
export function screen_scale(ratio) {
  return Math.min(MAX_SCALE, Math.max(1, Math.round(ratio)));
}

// Measures the viewport in device pixels and sizes the picture and the canvas to it.
export function fit_view(app, device_width, device_height) {
  const ratio = window.devicePixelRatio || 1;
  const scale = Math.min(MAX_SCALE, Math.max(1, screen_scale(ratio) + app.zoom));
  const view = app.view;
  view.ratio = ratio;
  view.scale = scale;
  view.width = Math.floor(device_width / scale);
  view.height = Math.floor(device_height / scale);
  const canvas = app.canvas;
  canvas.width = view.width * scale;
  canvas.height = view.height * scale;
  canvas.style.width = `${canvas.width / ratio}px`;
  canvas.style.height = `${canvas.height / ratio}px`;
  app.elements.zoom.value = TEXTS.zoom(scale);
  // A canvas given a size is cleared at once: drawn again in the same turn, it never shows so.
  app.canvas_cleared = true;
  draw_now(app);
}

export function visible_lines(app) {
  return face.visible_lines(app.face, app.view.height);
}

// Resolves once the next frame has been drawn, so that work queued behind it lets that frame
// be shown first; a page no one sees draws no frames, and waits a tenth of a second instead.
export function after_frame() {
  return new Promise(resolve => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 100);
  });
}

// One repaint at the next frame, however many moves come before it.
export function paint(app) {
  if (app.paint_asked) return;
  app.paint_asked = true;
  requestAnimationFrame(() => {
    app.paint_asked = false;
    draw_now(app);
  });
}

// A canvas off the page the size of the picture, kept while the size stays.
function picture_canvas(app, width, height) {
  let small = app.picture_canvas;
  if (!small || small.canvas.width !== width || small.canvas.height !== height) {
    const canvas = new OffscreenCanvas(width, height);
    small = { canvas, context: canvas.getContext('2d') };
    app.picture_canvas = small;
  }
  return small;
}

export function draw_now(app) {
  const { width, height, scale } = app.view;
  if (width <= 0 || height <= 0) return;
  const started = performance.now();
  if (app.loading && !app.loading.shown) {
    // Until the new document's first screen is in, the view keeps its picture. A canvas
    // cleared by a new size shows the window's background meanwhile.
    if (app.canvas_cleared) {
      app.context.fillStyle = '#ffffff';
      app.context.fillRect(0, 0, app.canvas.width, app.canvas.height);
    }
  } else if (!picture_drawn(app, draw_view(app.face, app.top, app.left, width, height, 1))) {
    // No memory for the picture (a load took it all): the view says so and stays white until
    // a paint has it again, at a smaller size or after another document.
    app.context.fillStyle = '#ffffff';
    app.context.fillRect(0, 0, app.canvas.width, app.canvas.height);
  }
  // While a document loads the band stands for the status.
  const band =
    app.loading &&
    app.loading.share >= 0 &&
    draw_load_band(app.face, app.loading.share, width, scale);
  if (band) app.context.putImageData(band, 0, (height - app.face.model.line_height) * scale);
  app.canvas_cleared = false;
  app.frame_ms = performance.now() - started;
  if (!app.first_document_paint_ms && app.source && !app.loading)
    app.first_document_paint_ms = performance.now(); // from the navigation: the page's own clock
  update_scroll_bar(app);
  for (const after of app.after_paint) after(app);
}

// Puts the view's picture on the canvas; false when there was none.
function picture_drawn(app, picture) {
  if (!picture) {
    app.no_memory_for_view = true;
    say(app, TEXTS.no_memory_for_view);
    return false;
  }
  if (app.no_memory_for_view) {
    app.no_memory_for_view = false;
    say(app, '');
  }
  const { width, height, scale } = app.view;
  if (scale === 1) {
    app.context.putImageData(picture, 0, 0);
    return true;
  }
  // Drawn once at picture size and enlarged by the canvas, each pixel a square of whole device
  // pixels (nearest, never smoothed): the picture the module draws and the page puts is a
  // quarter of the device pixels at scale 2, a ninth at 3.
  const small = picture_canvas(app, width, height);
  small.context.putImageData(picture, 0, 0);
  app.context.imageSmoothingEnabled = false;
  app.context.drawImage(small.canvas, 0, 0, width * scale, height * scale);
  return true;
}

// Sets the top line, clamped to 0 ... line count as the scroll bar clamps it, and repaints
// (also when it did not move, as the window does).
export function scroll_to(app, top) {
  if (app.loading) return;
  app.top = face.clamp_top(app.face, top, app.lines);
  paint(app);
}

// The window's scroll codes (a page is one line less than a screenful), as the model moves.
function move(app, code) {
  scroll_to(app, face.scroll_target(app.face, app.top, app.lines, visible_lines(app), code));
}
export const line_up = app => move(app, 'line_up');
export const line_down = app => move(app, 'line_down');
export const page_up = app => move(app, 'page_up');
export const page_down = app => move(app, 'page_down');
export const to_top = app => move(app, 'top');
export const to_bottom = app => move(app, 'bottom');

// The scroll bar holds no height of its own per line, so it works at any line count.
function thumb_geometry(app) {
  const track = app.elements.track.clientHeight;
  return face.scroll_thumb(app.face, app.top, app.lines, visible_lines(app), track);
}

function update_scroll_bar(app) {
  const { size, offset } = thumb_geometry(app);
  const thumb = app.elements.thumb;
  thumb.style.height = `${size}px`;
  thumb.style.top = `${offset}px`;
  const bar = app.elements.scrollbar;
  bar.setAttribute('aria-valuemax', String(app.lines));
  bar.setAttribute('aria-valuenow', String(app.top));
}

export function attach_scroll_bar(app) {
  const { track, thumb } = app.elements;
  app.elements.line_up.addEventListener('click', () => line_up(app));
  app.elements.line_down.addEventListener('click', () => line_down(app));
  track.addEventListener('pointerdown', event => {
    if (event.button !== 0 || app.loading) return;
    event.preventDefault();
    const box = thumb.getBoundingClientRect();
    if (event.target !== thumb) {
      if (event.clientY < box.top) page_up(app);
      else page_down(app);
      return;
    }
    // The thumb follows the pointer, the position at every line of any document.
    const grab = event.clientY - box.top;
    thumb.setPointerCapture(event.pointerId);
    const move = moved => {
      const { travel } = thumb_geometry(app);
      const at = moved.clientY - track.getBoundingClientRect().top - grab;
      if (travel > 0) scroll_to(app, face.thumb_drag_top(app.face, app.top, app.lines, at, travel));
    };
    const end = () => {
      thumb.removeEventListener('pointermove', move);
      thumb.removeEventListener('pointerup', end);
      thumb.removeEventListener('pointercancel', end);
    };
    thumb.addEventListener('pointermove', move);
    thumb.addEventListener('pointerup', end);
    thumb.addEventListener('pointercancel', end);
  });
}

// Follows the viewport's size in device pixels, which changes with the window, the browser's
// zoom and the monitor the window is on.
export function watch_viewport(app) {
  const observer = new ResizeObserver(entries => {
    const entry = entries[entries.length - 1];
    // The device-pixel box is exact where the CSS size times the ratio is not a whole number;
    // where it disagrees with that product by more than its rounding (an emulated ratio), the
    // product is the one that holds.
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    const ratio = window.devicePixelRatio || 1;
    const product_w = entry.contentRect.width * ratio,
      product_h = entry.contentRect.height * ratio;
    const exact =
      box && Math.abs(box.inlineSize - product_w) <= 1 && Math.abs(box.blockSize - product_h) <= 1;
    const width = exact ? box.inlineSize : Math.round(product_w);
    const height = exact ? box.blockSize : Math.round(product_h);
    app.device_size = { width, height };
    fit_view(app, width, height);
  });
  observer.observe(app.elements.viewport);
  const follow_ratio = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener(
      'change',
      () => {
        refit(app);
        follow_ratio();
      },
      { once: true },
    );
  };
  follow_ratio();
  // The browser's zoom changes the ratio with the window's size in CSS pixels.
  window.addEventListener('resize', () => {
    if ((window.devicePixelRatio || 1) !== app.view.ratio) refit(app);
  });
}

// Fits the view again: to the last measured device pixels while the ratio holds, else to the
// viewport's CSS size at the new ratio.
export function refit(app) {
  const ratio = window.devicePixelRatio || 1;
  if (app.device_size && ratio === app.view.ratio) {
    fit_view(app, app.device_size.width, app.device_size.height);
    return;
  }
  const box = app.elements.viewport.getBoundingClientRect();
  app.device_size = {
    width: Math.round(box.width * ratio),
    height: Math.round(box.height * ratio),
  };
  fit_view(app, app.device_size.width, app.device_size.height);
}

export function step_zoom(app, step) {
  const base = screen_scale(window.devicePixelRatio || 1);
  const scale = Math.min(MAX_SCALE, Math.max(1, base + app.zoom + step));
  app.zoom = scale - base;
  refit(app);
}
