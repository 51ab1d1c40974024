// Saving the document as UTF-8 text, a line feed after each line. The text is made a part at a
// time between turns of the page, with the band's progress after half a second and Esc to stop,
// so the page never holds the whole text. Where the browser lets the page write a file the
// reader names (its save picker), each part is written to it as it is made, and a stop leaves
// the file as it was; elsewhere each part is handed to the browser as a Blob (kept on disk
// when large) and the download is made of the parts.
import { text_of } from './face.js';
import { say } from './open.js';
import { run_in_slices } from './long_work.js';
import { TEXTS } from './texts.js';

const PART_LINES = 2000; // a part's text is at most about 3 MB

// Where the parts go: { file } a writable file the reader chose, { parts } the download's
// parts, or null when the reader closed the picker without a name.
async function save_target(name) {
  if (!window.showSaveFilePicker) return { parts: [] };
  let handle;
  try {
    handle = await window.showSaveFilePicker({
      id: 'texts',
      suggestedName: name,
      types: [{ description: TEXTS.text_file, accept: { 'text/plain': ['.txt'] } }],
    });
  } catch (error) {
    // Closed without a name; any other refusal of the picker (a page in a frame) downloads.
    return error.name === 'AbortError' ? null : { parts: [] };
  }
  return { file: await handle.createWritable() };
}

export async function save_as_text(app) {
  if (app.loading || app.saving || !app.source) return;
  const name = app.source.name.replace(/\.[^.]*$/, '') + '.txt';
  app.saving = true;
  let target = null;
  try {
    target = await save_target(name);
  } catch {
    say(app, TEXTS.save_failed(name));
  }
  app.saving = false;
  if (!target) return app.elements.viewport.focus();
  if (app.loading) {
    // A document began to load while the picker was open: it is not this one's text.
    if (target.file) await target.file.abort();
    return;
  }
  app.elements.viewport.focus();
  say(app, '');
  const started = performance.now();
  let failed = false,
    write_failed = false;
  const parts = Math.ceil(app.lines / PART_LINES);
  const outcome = await run_in_slices(app, parts, async part => {
    const first = part * PART_LINES;
    const last = Math.min(app.lines, first + PART_LINES) - 1;
    const text = text_of(app.face, first, 0, last, -1);
    if (text === null) {
      failed = true;
      return false;
    }
    if (!target.file) {
      target.parts.push(new Blob([text, '\n']));
      return true;
    }
    try {
      await target.file.write(text + '\n'); // written before the next part is made
      return true;
    } catch {
      write_failed = true;
      return false;
    }
  });
  if (target.file) {
    // Until it is closed the file is written aside: an abort leaves the named file as it was.
    try {
      if (outcome === 'done') await target.file.close();
      else await target.file.abort();
    } catch {
      if (outcome === 'done') write_failed = true;
    }
  }
  if (failed) say(app, TEXTS.no_memory_for_save);
  else if (write_failed) say(app, TEXTS.save_failed(name));
  else if (outcome === 'stopped') say(app, TEXTS.save_stopped);
  else if (target.parts)
    download(new Blob(target.parts, { type: 'text/plain;charset=utf-8' }), name);
  app.save_ms = performance.now() - started; // for the tests and the benchmark
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
