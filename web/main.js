// The viewer in a browser: the page's state in one record, and the parts wired to it.
import { start_face } from './face.js';
import { attach_scroll_bar, watch_viewport, paint, step_zoom } from './view.js';
import { attach_keys, attach_wheel, attach_touch } from './input.js';
import { attach_pan } from './pan.js';
import { attach_layout, toggle_menu, set_menu } from './layout.js';
import { attach_goto, open_goto } from './goto.js';
import { attach_open, open_from_address, reload, choose_file, show_welcome } from './open.js';
import { attach_notice } from './notice.js';
import { attach_find, open_find, close_find, find_step } from './find.js';
import { attach_selection, select_all } from './selection.js';
import { save_as_text } from './save.js';
import { attach_print, default_setup, print, run_page_setup } from './print.js';
import { attach_folder, choose_folder } from './folder.js';

const ELEMENTS = [
  'open',
  'file',
  'reload',
  'find-open',
  'save',
  'print',
  'page-setup',
  'zoom-in',
  'zoom-out',
  'zoom',
  'name',
  'find',
  'find-text',
  'find-close',
  'find-case',
  'find-previous',
  'matches',
  'main',
  'landscape',
  'fit-width',
  'setup-cut',
  'bar',
  'menu',
  'commands',
  'more',
  'position',
  'notice',
  'notice-text',
  'whole-lines',
  'welcome',
  'goto',
  'goto-open',
  'goto-line',
  'hscroll',
  'hspace',
  'find-status',
  'message',
  'viewport',
  'view',
  'selection',
  'lines',
  'scrollbar',
  'line-up',
  'line-down',
  'track',
  'thumb',
  'setup',
  'paper',
  'margin-left',
  'margin-top',
  'margin-right',
  'margin-bottom',
  'print-pages',
];

// Starts the viewer with the module of the page's own build (see update.js, which calls this).
export async function start(same_build) {
  const elements = {};
  for (const id of ELEMENTS) elements[id.replaceAll('-', '_')] = document.getElementById(id);
  // A module that does not start at all is taken for one of another build: its glue and its
  // code did not match.
  const face = await start_face().catch(() => null);
  same_build(face ? face.build : null);
  const app = {
    face,
    elements,
    canvas: elements.view,
    context: elements.view.getContext('2d', { alpha: false }),
    view: { width: 0, height: 0, scale: 1, ratio: 1 },
    zoom: 0, // steps of the user's zoom over the screen's own scale
    top: 0, // the top line, the scroll position
    lines: 0,
    documents: 0, // loads begun: what a find was made for
    source: null, // what the open document was read from, for reload
    whole_lines: false, // the file's own lines shown rather than the viewer's
    loading: null, // while a document loads: { stop, share, done }
    saving: false, // the save picker is open
    selection: null, // { anchor, focus } cells
    setup: default_setup(face),
    wheel_rest: 0, // a touchpad's pixels not yet a whole line
    device_size: null, // the viewport in device pixels, as last measured
    paint_asked: false,
    canvas_cleared: false,
    after_paint: [], // what follows each paint: the selection, the lines as text
    printing: false,
    // The page's own figures, for the benchmark and the tests.
    frame_ms: 0,
    load_ms: 0,
    load_result: undefined,
    first_document_paint_ms: 0,
  };
  app.context.imageSmoothingEnabled = false;
  const commands = {
    open: () => choose_file(app),
    reload: () => reload(app),
    find: () => open_find(app),
    print: () => print(app),
    save: () => save_as_text(app),
    select_all: () => select_all(app),
    go_to: () => open_goto(app),
    page_setup: () => run_page_setup(app),
    // The file's own lines, or the viewer's again: offered while the bar's notice shows.
    whole_lines: () => {
      if (app.elements.notice.hidden) return;
      app.whole_lines = !app.whole_lines;
      reload(app);
    },
    open_folder: () => choose_folder(app),
    menu: () => toggle_menu(app),
    find_next: () => find_step(app, 1),
    find_previous: () => find_step(app, -1),
    escape: () => {
      if (app.loading) {
        app.loading.stop = true;
        return true;
      }
      if (app.elements.bar.classList.contains('open')) {
        set_menu(app, false);
        app.elements.viewport.focus();
        return true;
      }
      return close_find(app);
    },
  };
  attach_scroll_bar(app);
  attach_pan(app);
  attach_keys(app, commands);
  attach_wheel(app);
  attach_touch(app); // before the selection: a finger's press is not a selection's
  attach_open(app);
  attach_notice(app, commands.whole_lines);
  attach_find(app);
  attach_selection(app);
  attach_print(app);
  attach_goto(app);
  attach_folder(app);
  attach_layout(app);
  elements.find_open.addEventListener('click', commands.find);
  elements.save.addEventListener('click', commands.save);
  elements.print.addEventListener('click', commands.print);
  elements.zoom_in.addEventListener('click', () => step_zoom(app, 1));
  elements.zoom_out.addEventListener('click', () => step_zoom(app, -1));
  watch_viewport(app);
  elements.viewport.focus();
  window.pisarel = app; // for the tests and the benchmark, which read the page's own figures
  paint(app);
  if (!open_from_address(app)) show_welcome(app);
}
