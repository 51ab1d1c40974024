// Go to a line (Ctrl+G): the line as people count, from 1, brought to the top; a number past
// the last line goes to the last.
import { scroll_to } from './view.js';

export function open_goto(app) {
  if (app.loading || !app.lines) return;
  const { goto, goto_line } = app.elements;
  goto_line.value = String(Math.min(app.top + 1, app.lines));
  goto.returnValue = '';
  goto.showModal();
  goto_line.select();
}

export function attach_goto(app) {
  const { goto, goto_line } = app.elements;
  goto.addEventListener('close', () => {
    if (goto.returnValue !== 'ok') return;
    const line = Math.round(Number(goto_line.value));
    if (Number.isFinite(line)) scroll_to(app, Math.max(1, Math.min(app.lines, line)) - 1);
  });
  app.elements.goto_open.addEventListener('click', () => open_goto(app));
}
