// Find: the page's own find box. The typed text is turned into CP866 and looked for byte for
// byte from the line below the top line; the line that holds it becomes the top line.
import { to_cp866, find } from './face.js';
import { scroll_to } from './view.js';
import { TEXTS } from './texts.js';
import { after_load } from './open.js';

export function open_find(app) {
  const { find: box, find_text } = app.elements;
  box.hidden = false;
  find_text.focus();
  find_text.select();
}

export function close_find(app) {
  if (app.elements.find.hidden) return false;
  app.elements.find.hidden = true;
  app.elements.viewport.focus();
  return true;
}

// The next line below the top holding the text; -1 when there is none.
export function find_next(app, text) {
  if (app.loading) return -1;
  const bytes = to_cp866(app.face, text);
  const found = bytes ? find(app.face, bytes, app.top + 1) : -1;
  if (found >= 0) scroll_to(app, found);
  return found;
}

export function attach_find(app) {
  const { find: box, find_text, find_status, find_close } = app.elements;
  box.addEventListener('submit', async event => {
    event.preventDefault();
    // A find asked for while a document loads looks once the load has ended (Esc ends it
    // early, with the lines read), over the whole of what was read.
    if (app.loading) {
      find_status.value = TEXTS.find_waits;
      await after_load(app);
    }
    const found = find_next(app, find_text.value);
    find_status.value = found >= 0 ? '' : TEXTS.not_found;
  });
  find_text.addEventListener('input', () => {
    find_status.value = '';
  });
  find_close.addEventListener('click', () => close_find(app));
}
