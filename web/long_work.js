// Long work over the open document (save as text, the printed pages) in slices between turns
// of the page, as a load runs: the band stands for the status with the share done once the
// work has run the model's delay, Esc stops it, and the page answers meanwhile.
import { load_share } from './face.js';
import { draw_now, paint } from './view.js';
import { next_turn, TURN_MS } from './open.js';

// Runs step(k) for k from 0 to count - 1; a step returns (or resolves to) false when the work
// cannot go on. 'done', 'stopped' (Esc, or a load begun) or 'failed'.
export async function run_in_slices(app, count, step) {
  let finish;
  const work = { stop: false, share: -1, done: new Promise(resolve => (finish = resolve)) };
  app.loading = work;
  const started = performance.now();
  let turn = started,
    outcome = 'done';
  try {
    for (let k = 0; k < count; k++) {
      if (!(await step(k))) {
        outcome = 'failed';
        break;
      }
      if (performance.now() - turn < TURN_MS) continue;
      if (performance.now() - started >= app.face.model.progress_delay_ms) {
        work.share = load_share(app.face, k + 1, count);
        draw_now(app);
      }
      await next_turn();
      turn = performance.now();
      if (work.stop) {
        outcome = 'stopped';
        break;
      }
    }
  } finally {
    if (app.loading === work) app.loading = null;
    paint(app);
    finish();
  }
  return outcome;
}
