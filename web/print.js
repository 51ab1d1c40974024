// Page setup and printing: the pages the window prints (the page at screen scale, stretched
// into the margins, the footer "N из M"), laid out for the browser's print dialog, so that
// printing and saving as PDF both give them.
import { print_layout, draw_print_page } from './face.js';
import { TEXTS } from './texts.js';

// The printer the browser stands for: the paper at 600 dots an inch. The screen is taken at
// 3 pixels a millimetre, what a 96-dpi screen gives the window.
// The sheet's size in whole millimetres, as a printer reports it, and exactly, for the page.
const PAPERS = {
  a4: { css: 'A4', width_mm: 210, height_mm: 297, sheet_mm: [210, 297] },
  letter: { css: 'letter', width_mm: 216, height_mm: 279, sheet_mm: [215.9, 279.4] },
};
const DOTS_PER_INCH = 600;
const SCREEN_PPMM = 3;
const MANY_PAGES = 500;

function printer_of(paper) {
  return {
    size_x_mm: paper.width_mm,
    size_y_mm: paper.height_mm,
    res_x: Math.round((paper.width_mm * DOTS_PER_INCH) / 25.4),
    res_y: Math.round((paper.height_mm * DOTS_PER_INCH) / 25.4),
  };
}

// The page setup, margins in hundredths of a millimetre as the window keeps them.
export function default_setup() {
  return { paper: 'a4', margins: { left: 1500, top: 1500, right: 1500, bottom: 1500 } };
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
      app.setup.margins[side] = Math.round(Math.max(10, Math.min(100, mm || 15)) * 100);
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
  const paper = PAPERS[app.setup.paper];
  const printer = printer_of(paper);
  const layout = print_layout(app.face, printer, app.setup.margins, SCREEN_PPMM);
  if (!layout.pages) return false;
  if (layout.pages > MANY_PAGES && !confirm(TEXTS.many_pages(layout.pages))) return false;
  set_page_size(paper);
  const [sheet_w, sheet_h] = paper.sheet_mm;
  const mm_x = sheet_w / printer.res_x,
    mm_y = sheet_h / printer.res_y;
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
      if (rule instanceof CSSPageRule) rule.style.setProperty('size', paper.css);
    }
  }
}

export function attach_print(app) {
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
