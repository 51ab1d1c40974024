// Page setup and printing: the pages the window prints (the page at screen scale, stretched
// into the margins, the footer "N из M"), laid out for the browser's print dialog, so that
// printing and saving as PDF both give them.
import { print_layout, draw_print_page } from './face.js';
import { TEXTS } from './texts.js';

// The printer the browser stands for, its papers, resolution and margins, and the screen scale
// the pages are drawn at, are the module's virtual printer (face.model), the converter's too.
const MANY_PAGES = 500;
const MOST_MARGIN_MM = 100;

// The page setup, margins in hundredths of a millimetre as the window keeps them.
export function default_setup(face) {
  const margin = face.model.default_margin;
  return {
    paper: face.model.papers[0].name,
    margins: { left: margin, top: margin, right: margin, bottom: margin },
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

export function run_page_setup(app) {
  const dialog = app.elements.setup;
  const fields = ['left', 'top', 'right', 'bottom'];
  app.elements.paper.value = app.setup.paper;
  for (const side of fields)
    app.elements[`margin_${side}`].value = String(app.setup.margins[side] / 100);
  dialog.onclose = () => {
    if (dialog.returnValue !== 'ok') return;
    app.setup.paper = app.elements.paper.value;
    for (const side of fields) {
      const mm = Number(app.elements[`margin_${side}`].value);
      const { least_margin, default_margin } = app.face.model;
      app.setup.margins[side] = Math.round(
        Math.max(least_margin / 100, Math.min(MOST_MARGIN_MM, mm || default_margin / 100)) * 100,
      );
    }
  };
  dialog.showModal();
}

// The printed pages, built into the print-only part of the page. False when there is nothing
// to print or the reader would rather not print thousands of pages.
export function build_print_pages(app) {
  const holder = app.elements.print_pages;
  holder.replaceChildren();
  if (app.loading) return false;
  const layout = print_layout(app.face, app.setup.paper, app.setup.margins);
  if (!layout.pages) return false;
  if (layout.pages > MANY_PAGES && !confirm(TEXTS.many_pages(layout.pages))) return false;
  const paper = layout.paper;
  set_page_size(paper);
  // The sheet exactly, in millimetres, for the page.
  const sheet_w = paper.width / 100,
    sheet_h = paper.height / 100;
  const mm_x = sheet_w / layout.res_x,
    mm_y = sheet_h / layout.res_y;
  for (let page = 0; page < layout.pages; page++) {
    const sheet = document.createElement('div');
    sheet.className = 'page';
    sheet.style.width = `${sheet_w}mm`;
    sheet.style.height = `${sheet_h}mm`;
    const canvas = document.createElement('canvas');
    canvas.width = layout.width;
    canvas.height = layout.height;
    canvas.getContext('2d').putImageData(draw_print_page(app.face, layout, page), 0, 0);
    // The page bitmap stretched onto D, as StretchBlt puts it on the paper.
    canvas.style.left = `${layout.dest.x * mm_x}mm`;
    canvas.style.top = `${layout.dest.y * mm_y}mm`;
    canvas.style.width = `${layout.dest.width * mm_x}mm`;
    canvas.style.height = `${layout.dest.height * mm_y}mm`;
    sheet.append(canvas);
    holder.append(sheet);
  }
  return true;
}

// The paper size for the print dialog: the one @page rule of the page's own style sheet.
function set_page_size(paper) {
  for (const sheet of document.styleSheets) {
    for (const rule of sheet.cssRules) {
      if (rule instanceof CSSPageRule) rule.style.setProperty('size', paper.label);
    }
  }
}

export function attach_print(app) {
  fill_page_setup(app);
  app.elements.page_setup.addEventListener('click', () => run_page_setup(app));
  // The browser's own print command (its menu) gets the same pages.
  window.addEventListener('beforeprint', () => {
    if (!app.printing) build_print_pages(app);
  });
  window.addEventListener('afterprint', () => {
    if (!app.printing) app.elements.print_pages.replaceChildren();
  });
}

export function print(app) {
  app.printing = true;
  try {
    if (build_print_pages(app)) window.print();
  } finally {
    app.printing = false;
    app.elements.print_pages.replaceChildren();
  }
}
