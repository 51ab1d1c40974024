// What a load found of its file, said where the reader sees it: the bar's notice of the lines
// the viewer's reading leaves out (the last line without its line feed, lines longer than 510
// bytes, lines with a NUL), with the choice to show the file's own lines; and the message
// line's word on a file that does not look like a text document, or looks like UTF-8 text.
import { TEXTS } from './texts.js';

// Shows the report of the load of the file name (face.load_report), read with the file's own
// lines when whole_lines. Returns the message line's text, '' when there is nothing to say.
export function show_report(app, report, name, whole_lines) {
  const { notice, notice_text, whole_lines: choice } = app.elements;
  notice.hidden = report.not_shown === 0;
  if (report.not_shown) {
    notice_text.textContent = whole_lines
      ? TEXTS.whole_lines_shown
      : TEXTS.lines_not_shown(report.not_shown);
    notice.title = whole_lines ? '' : TEXTS.lines_not_shown_why(report);
    choice.textContent = whole_lines ? TEXTS.show_viewer_lines : TEXTS.show_whole_lines;
  }
  if (report.not_text) return TEXTS.not_text(name, report.control_percent);
  if (report.utf8) return TEXTS.utf8(name);
  return '';
}

// choose is called when the reader asks for the other reading (the button, or Ctrl+Shift+L).
export function attach_notice(app, choose) {
  app.elements.whole_lines.addEventListener('click', () => {
    app.elements.viewport.focus();
    choose();
  });
}
