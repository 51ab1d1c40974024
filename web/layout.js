// The chrome around the view: the commands, those the bar cannot hold (a narrow window, a
// phone) in a menu under its ☰ button;
// where one is in the document ("строка 97 из 2032", counting from 1 as people do, beside the
// picture's own "Строка: 96"); and the keyboard's focus, which goes back to the view once a
// command is given, so that Space and Enter never give the command again.
import { TEXTS } from './texts.js';

export function set_menu(app, open) {
  const { bar, menu, more } = app.elements;
  open = open && more.childElementCount > 0;
  bar.classList.toggle('open', open);
  menu.setAttribute('aria-expanded', String(open));
  if (open) more.querySelector('button')?.focus();
}

// The commands the bar cannot hold beside where one is (the document's name gives way first)
// go into the menu, the last of them first; the order stays the bar's.
function fit_bar(app) {
  const { bar, commands, more, menu } = app.elements;
  commands.append(...more.children);
  menu.hidden = true;
  const overflows = () => bar.scrollWidth > bar.clientWidth + 1;
  if (overflows()) {
    menu.hidden = false;
    while (commands.lastElementChild && overflows()) more.prepend(commands.lastElementChild);
  }
  // The chooser's input goes with the open button.
  const file = app.elements.file;
  if (file.parentElement !== app.elements.open.parentElement) app.elements.open.after(file);
  more.hidden = menu.hidden;
  if (menu.hidden) set_menu(app, false);
}

export function toggle_menu(app) {
  set_menu(app, !app.elements.bar.classList.contains('open'));
}

function show_position(app) {
  const position = app.elements.position;
  const text = app.loading ? TEXTS.loading : app.source ? TEXTS.position(app.top, app.lines) : '';
  if (position.value !== text) position.value = text;
}

export function attach_layout(app) {
  const { bar, menu, commands, viewport } = app.elements;
  menu.addEventListener('click', () => toggle_menu(app));
  // A command given from the bar: the menu folds up and the focus goes back to the view,
  // unless the command took it (the find box, a dialog, the chooser's own return).
  const given = event => {
    if (!event.target.closest('button')) return;
    set_menu(app, false);
    setTimeout(() => {
      const focused = document.activeElement;
      if (!focused || focused === document.body || bar.contains(focused)) viewport.focus();
    });
  };
  commands.addEventListener('click', given);
  app.elements.more.addEventListener('click', given);
  // The menu folds up when the pointer goes elsewhere, and on Esc (main.js).
  document.addEventListener('pointerdown', event => {
    if (!bar.contains(event.target)) set_menu(app, false);
  });
  // After a dialog, the view.
  for (const dialog of document.querySelectorAll('dialog'))
    dialog.addEventListener('close', () => viewport.focus());
  app.after_paint.push(show_position);
  new ResizeObserver(() => fit_bar(app)).observe(bar);
  fit_bar(app);
}
