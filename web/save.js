// Saving the document as UTF-8 text, a line feed after each line. The text is made a part at a
// time between turns of the page, with the band's progress after half a second and Esc to stop,
// and each part is handed to the browser as it is made (a Blob, which the browser keeps on disk
// when large), so the page never holds the whole text: the download is made of the parts.
import { text_of, load_share } from './face.js';
import { draw_now, paint } from './view.js';
import { say, next_turn, TURN_MS } from './open.js';
import { TEXTS } from './texts.js';

const PART_LINES = 2000; // a part's text is at most about 3 MB

export async function save_as_text(app) {
  if (app.loading || !app.source) return;
  let finish;
  const saving = { stop: false, share: -1, done: new Promise(resolve => (finish = resolve)) };
  app.loading = saving;
  say(app, '');
  const started = performance.now();
  const parts = [];
  let failed = false,
    turn = performance.now();
  for (let first = 0; first < app.lines; first += PART_LINES) {
    const last = Math.min(app.lines, first + PART_LINES) - 1;
    const text = text_of(app.face, first, 0, last, -1);
    if (text === null) {
      failed = true;
      break;
    }
    parts.push(new Blob([text, '\n']));
    if (performance.now() - turn < TURN_MS) continue;
    if (performance.now() - started >= app.face.model.progress_delay_ms) {
      saving.share = load_share(app.face, last + 1, app.lines);
      draw_now(app);
    }
    await next_turn();
    turn = performance.now();
    if (saving.stop) break;
  }
  app.loading = null;
  if (failed) say(app, TEXTS.no_memory_for_save);
  else if (saving.stop) say(app, TEXTS.save_stopped);
  else
    download(
      new Blob(parts, { type: 'text/plain;charset=utf-8' }),
      app.source.name.replace(/\.[^.]*$/, '') + '.txt',
    );
  app.save_ms = performance.now() - started; // for the tests and the benchmark
  paint(app);
  finish();
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
