// Page setup and printing: the pages the window prints (the page at screen scale, stretched
// into the margins, the footer "N из M"), laid out for the browser's print dialog, so that
// printing and saving as PDF both give them.
import { print_layout, print_cut, draw_print_page } from './face.js';
import { say } from './open.js';
import { run_in_slices } from './long_work.js';
import { TEXTS } from './texts.js';
import { page_text_layer } from './text_layer.js';

// The printer the browser stands for, its papers, resolution and margins, and the screen scale
// the pages are drawn at, are the module's virtual printer (face.model), the converter's too.
const MOST_MARGIN_MM = 100;

// The page setup, margins in hundredths of a millimetre as the window keeps them.
export function default_setup(face) {
  const margin = face.model.default_margin;
  return {
    paper: face.model.papers[0].name,
    margins: { left: margin, top: margin, right: margin, bottom: margin },
    landscape: false,
    fit_width: false, // the page widened to the widest line, so none is cut
  };
}

// The page setup's fields as the model has them: its papers, the least and the default margin.
function fill_page_setup(app) {
  const { model } = app.face;
  app.elements.paper.replaceChildren(
    ...model.papers.map(paper => new Option(paper.label, paper.name)),
  );
  for (const side of ['left', 'top', 'right', 'bottom']) {
    const input = app.elements[`margin_${side}`];
    input.min = String(model.least_margin / 100);
    input.max = String(MOST_MARGIN_MM);
    input.value = String(model.default_margin / 100);
  }
  app.elements.setup.querySelector('legend').textContent = TEXTS.margins(model.least_margin / 100);
}

const SIDES = ['left', 'top', 'right', 'bottom'];

// The setup as the dialog's fields have it now.
function setup_in_dialog(app) {
  const { least_margin, default_margin } = app.face.model;
  const margins = {};
  for (const side of SIDES) {
    const mm = Number(app.elements[`margin_${side}`].value);
    margins[side] = Math.round(
      Math.max(least_margin / 100, Math.min(MOST_MARGIN_MM, mm || default_margin / 100)) * 100,
    );
  }
  return {
    paper: app.elements.paper.value,
    margins,
    landscape: app.elements.landscape.checked,
    fit_width: app.elements.fit_width.checked,
  };
}

// What the setup does to the document's lines: those cut at the page's edge, and what would
// keep them (the paper turned, the page fitted to the widest line).
function show_cut(app) {
  const setup = setup_in_dialog(app);
  const note = app.elements.setup_cut;
  const cut = app.lines
    ? print_cut(app.face, setup.paper, setup.margins, setup.landscape)
    : { cut: 0 };
  note.textContent =
    cut.cut === 0 ? '' : setup.fit_width ? TEXTS.cut_fitted(cut) : TEXTS.cut_lines(cut);
  note.hidden = cut.cut === 0;
}

export function run_page_setup(app) {
  const dialog = app.elements.setup;
  app.elements.paper.value = app.setup.paper;
  for (const side of SIDES)
    app.elements[`margin_${side}`].value = String(app.setup.margins[side] / 100);
  app.elements.landscape.checked = app.setup.landscape;
  app.elements.fit_width.checked = app.setup.fit_width;
  show_cut(app);
  dialog.onclose = () => {
    if (dialog.returnValue !== 'ok') return;
    app.setup = setup_in_dialog(app);
  };
  dialog.showModal();
}

// The most memory the printed pages' pictures may take. A browser prints from pages it holds
// whole, each picture a canvas of 4 bytes a pixel (an A4 page 2.5 MB, so about 400 pages), so
// a document of more pages than this holds is refused with a message, never printed into
// gigabytes.
const PRINT_BUDGET_MB = 1024;

// The pages that fit in the budget at the layout's page size.
function print_limit(layout) {
  return Math.max(
    1,
    Math.floor((PRINT_BUDGET_MB * 1024 * 1024) / (layout.width * layout.height * 4)),
  );
}

// The layout of the pages to print, or null when there is nothing to print or more than the
// budget holds (the message then says so).
function layout_to_print(app) {
  if (app.loading) return null;
  const layout = print_layout(app.face, app.setup.paper, app.setup.margins, app.setup);
  if (!layout.pages) return null;
  const limit = print_limit(layout);
  if (layout.pages > limit) {
    say(app, TEXTS.too_many_pages(layout.pages, limit));
    return null;
  }
  say(app, '');
  set_page_size(layout);
  return layout;
}

// Page page of layout, as a sheet of the print-only part of the page; false when the memory
// for its picture cannot be had.
function add_page(app, layout, page) {
  // The sheet exactly, in millimetres, for the page.
  const sheet_w = layout.sheet.width / 100,
    sheet_h = layout.sheet.height / 100;
  const mm_x = sheet_w / layout.res_x,
    mm_y = sheet_h / layout.res_y;
  const picture = draw_print_page(app.face, layout, page);
  if (!picture) return false;
  const sheet = document.createElement('div');
  sheet.className = 'page';
  sheet.style.width = `${sheet_w}mm`;
  sheet.style.height = `${sheet_h}mm`;
  const canvas = document.createElement('canvas');
  canvas.width = layout.width;
  canvas.height = layout.height;
  canvas.getContext('2d').putImageData(picture, 0, 0);
  // The page bitmap stretched onto D, as StretchBlt puts it on the paper.
  const box = {
    left: layout.dest.x * mm_x,
    top: layout.dest.y * mm_y,
    width: layout.dest.width * mm_x,
    height: layout.dest.height * mm_y,
  };
  canvas.style.left = `${box.left}mm`;
  canvas.style.top = `${box.top}mm`;
  canvas.style.width = `${box.width}mm`;
  canvas.style.height = `${box.height}mm`;
  // The text under the picture: it never shows, and the saved PDF has it.
  const text = page_text_layer(app, layout, page, box);
  if (!text) return false;
  sheet.append(text, canvas);
  app.elements.print_pages.append(sheet);
  return true;
}

// The printed pages, built at once into the print-only part of the page: the browser's own
// print command (its menu) prints as soon as its beforeprint event returns. False when there
// is nothing to print.
export function build_print_pages(app) {
  app.elements.print_pages.replaceChildren();
  const layout = layout_to_print(app);
  if (!layout) return false;
  for (let page = 0; page < layout.pages; page++) {
    if (add_page(app, layout, page)) continue;
    app.elements.print_pages.replaceChildren();
    say(app, TEXTS.no_memory_for_print);
    return false;
  }
  return true;
}

// The same pages made a few at a time between turns of the page (the band, Esc), for the print
// command: the page answers meanwhile. False when there is nothing to print or the making
// stopped.
async function make_print_pages(app) {
  const holder = app.elements.print_pages;
  holder.replaceChildren();
  const layout = layout_to_print(app);
  if (!layout) return false;
  const outcome = await run_in_slices(app, layout.pages, page => add_page(app, layout, page));
  if (outcome === 'done') return true;
  holder.replaceChildren();
  say(app, outcome === 'failed' ? TEXTS.no_memory_for_print : TEXTS.print_stopped);
  return false;
}

// The paper size for the print dialog: the one @page rule of the page's own style sheet.
function set_page_size(layout) {
  const size = `${layout.paper.label}${layout.landscape ? ' landscape' : ''}`;
  for (const sheet of document.styleSheets) {
    for (const rule of sheet.cssRules) {
      if (rule instanceof CSSPageRule) rule.style.setProperty('size', size);
    }
  }
}

export function attach_print(app) {
  fill_page_setup(app);
  app.elements.page_setup.addEventListener('click', () => run_page_setup(app));
  app.elements.setup.addEventListener('input', () => show_cut(app));
  // The browser's own print command (its menu) gets the same pages.
  window.addEventListener('beforeprint', () => {
    if (!app.printing) build_print_pages(app);
  });
  window.addEventListener('afterprint', () => {
    if (!app.printing) app.elements.print_pages.replaceChildren();
  });
}

export async function print(app) {
  if (app.loading || app.printing) return;
  app.printing = true;
  try {
    if (await make_print_pages(app)) window.print();
  } finally {
    app.printing = false;
    app.elements.print_pages.replaceChildren();
  }
}
