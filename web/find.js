// Find: the page's own find box, as a browser's find works. The text a reader sees is searched
// (markup codes are not text), case-blind unless "Учитывать регистр" is ticked, from the top
// line: the first Enter finds the first match from the top line's start, a match already on
// the screen included. Enter goes to the next match, Shift+Enter to the one before, round the
// document's end with a word that it went round. Every match on the screen is marked over the
// canvas (never drawn into it), the current one apart, and the matches of the whole document
// are counted in slices between the page's turns: "3 из 17".
import * as face from './face.js';
import { scroll_to, visible_lines, paint } from './view.js';
import { next_turn } from './open.js';
import { TEXTS } from './texts.js';

const TURN_MS = 25; // the longest a walk over the lines runs before the page's input is seen
const LINES_A_CALL = 4096; // lines a call of the module looks through before the clock is read
const LOOK_BACK = 4096; // the first stretch of lines looked back through for a match before

// app.find: { text, match_case, document (app.documents when it began), ready (prepared in
// the module), current (the match shown), count: { total, index } once counted, walk (the
// running step's token), steps (taken since the first match), wrapped (1 or -1 when the last
// step went round the end) }.
function fresh_find() {
  return { text: '', match_case: false, ready: false, current: null, count: null, walk: 0 };
}

export function open_find(app) {
  const { find: box, find_text } = app.elements;
  box.hidden = false;
  find_text.focus();
  find_text.select();
  paint(app);
}

export function close_find(app) {
  if (app.elements.find.hidden) return false;
  app.elements.find.hidden = true;
  app.find.walk++; // a walk under way stops
  app.elements.viewport.focus();
  paint(app);
  return true;
}

// Runs step over the lines in calls of the module until it says it is done, with a turn of
// the page whenever it has run TURN_MS; null once alive() says the walk is no longer wanted
// (another step, another text, another document).
async function walk(alive, step) {
  let turn = performance.now();
  for (;;) {
    const done = step();
    if (done !== undefined) return done;
    if (performance.now() - turn < TURN_MS) continue;
    await next_turn();
    if (!alive()) return null;
    turn = performance.now();
  }
}

// The first match after (line, after) to the end; null when none.
async function forward_from(app, alive, line, after) {
  let from = line;
  let skip = after;
  const found = await walk(alive, () => {
    const result = face.find_forward(app.face, from, skip, LINES_A_CALL);
    if (result === 1) return face.found(app.face);
    if (result === -1) return false;
    from = face.walk_line(app.face);
    skip = -1;
  });
  return found || null;
}

// The last match before (line, before) from the document's start: stretches of lines looked
// through backwards, each twice as long as the last.
async function backward_from(app, alive, line, before) {
  let last = line;
  let limit = before;
  let stretch = LOOK_BACK;
  const found = await walk(alive, () => {
    if (last < 0) return false;
    const first = Math.max(0, last - stretch);
    if (face.find_last(app.face, first, last, limit)) return face.found(app.face);
    last = first - 1;
    limit = 0x7fffffff; // all of the stretch's last line
    stretch *= 2;
  });
  return found || null;
}

// The next (direction 1) or previous (-1) match, and whether the search went round the end.
async function step_match(app, alive, direction) {
  const find = app.find;
  const from = find.current || { line: app.top, start: -1 };
  if (direction > 0) {
    const found = await forward_from(app, alive, from.line, from.start);
    if (found || !alive()) return { found, wrapped: false };
    return { found: await forward_from(app, alive, 0, -1), wrapped: true };
  }
  const before = find.current ? find.current.start : 0;
  const found = await backward_from(app, alive, from.line, before);
  if (found || !alive()) return { found, wrapped: false };
  return { found: await backward_from(app, alive, app.lines, 0), wrapped: true };
}

// Counts every match, and those before the current one, in slices.
async function count_matches(app) {
  const find = app.find;
  const alive = () => app.find === find && find.document === app.documents && !app.loading;
  const mark = find.current;
  face.count_start(app.face);
  let line = 0;
  const counted = await walk(alive, () => {
    line = face.count(app.face, line, LINES_A_CALL, mark);
    if (line < 0) return face.counted(app.face);
  });
  if (!counted || !alive()) return;
  const [total, before] = counted;
  // Steps taken while it counted moved the current match on from the mark.
  const moved = app.find.steps;
  app.find.count = { total, index: ((((before + moved) % total) + total) % total) + 1 };
  show_status(app);
}

function show_status(app) {
  const { find_status } = app.elements;
  const find = app.find;
  if (!find.current) {
    find_status.value = find.waiting
      ? TEXTS.find_after_load
      : find.searching
        ? TEXTS.find_searching
        : find.searched
          ? TEXTS.not_found
          : '';
    return;
  }
  const place = find.count ? TEXTS.find_count(find.count.index, find.count.total) : '';
  const wrapped = find.wrapped ? TEXTS.find_wrapped(find.wrapped) : '';
  find_status.value = [place, wrapped].filter(Boolean).join(' · ');
}

// Enter and Shift+Enter in the find box: the next or previous match, shown.
export async function find_step(app, direction) {
  const { find_text, find_case } = app.elements;
  if (app.loading) {
    // The find waits for the document to be read: what is not read yet cannot be found.
    app.find.searching = true;
    app.find.waiting = true;
    show_status(app);
    await app.loading.done;
    app.find.waiting = false;
  }
  let find = app.find;
  const text = find_text.value;
  const match_case = find_case.checked;
  if (
    !find.ready ||
    find.text !== text ||
    find.match_case !== match_case ||
    find.document !== app.documents
  ) {
    find = app.find = { ...fresh_find(), text, match_case, walk: find.walk + 1 };
    find.document = app.documents;
    find.ready = text !== '' && face.find_prepare(app.face, text, match_case);
    find.steps = 0;
    find.fresh = true;
  }
  if (!text) {
    show_status(app);
    paint(app);
    return null;
  }
  const token = ++find.walk;
  const alive = () =>
    app.find === find && find.walk === token && find.document === app.documents && !app.loading;
  find.searching = true;
  show_status(app);
  const { found, wrapped } = find.ready
    ? await step_match(app, alive, direction)
    : { found: null, wrapped: false };
  if (!alive()) return null;
  find.searching = false;
  find.searched = true;
  const was = find.current;
  find.current = found;
  find.wrapped = found && wrapped ? direction : 0;
  if (found) {
    if (!find.fresh && was) {
      find.steps += direction;
      if (find.count) {
        const { total } = find.count;
        find.count.index = ((find.count.index - 1 + direction + total) % total) + 1;
      }
    }
    show_match(app, found);
  }
  show_status(app);
  paint(app);
  if (found && find.fresh) {
    find.fresh = false;
    find.steps = 0;
    count_matches(app); // goes on in slices, steps taken meanwhile and all
  }
  return found;
}

// The match's line on the screen: left where it is when it shows above the status's band,
// else at the top.
function show_match(app, match) {
  const shown = Math.max(1, visible_lines(app) - 1);
  if (match.line >= app.top && match.line < app.top + shown) return;
  scroll_to(app, match.line);
}

// The matches on the screen, marked over the canvas.
function mark_matches(app) {
  const layer = app.elements.matches;
  const find = app.find;
  if (app.loading || app.elements.find.hidden || !find.ready) {
    if (layer.childElementCount) layer.replaceChildren();
    return;
  }
  const { ratio, scale } = app.view;
  const cell_w = (app.face.model.cell_width * scale) / ratio;
  const cell_h = (app.face.model.line_height * scale) / ratio;
  const left = app.left || 0;
  const marks = face.view_matches(app.face, app.top, visible_lines(app)).map(match => {
    const mark = document.createElement('div');
    const current =
      find.current && find.current.line === match.line && find.current.start === match.start;
    mark.className = current ? 'match current' : 'match';
    mark.style.left = `${(match.column - left) * cell_w}px`;
    mark.style.top = `${(match.line - app.top) * cell_h}px`;
    mark.style.width = `${Math.max(1, match.end_column - match.column) * cell_w}px`;
    mark.style.height = `${cell_h}px`;
    return mark;
  });
  layer.replaceChildren(...marks);
}

export function attach_find(app) {
  const { find: box, find_text, find_case, find_close, find_previous } = app.elements;
  app.find = fresh_find();
  box.addEventListener('submit', event => {
    event.preventDefault();
    find_step(app, 1);
  });
  find_text.addEventListener('keydown', event => {
    if (event.key !== 'Enter' || !event.shiftKey) return;
    event.preventDefault();
    find_step(app, -1);
  });
  // A new text or case is a new find, from the top line again.
  const changed = () => {
    app.find.walk++;
    app.find.ready = false;
    app.find.current = null;
    app.elements.find_status.value = '';
    paint(app);
  };
  find_text.addEventListener('input', changed);
  find_case.addEventListener('change', changed);
  find_previous.addEventListener('click', () => find_step(app, -1));
  find_close.addEventListener('click', () => close_find(app));
  app.after_paint.push(mark_matches);
}

// A match found elsewhere (the search of a folder) shown as the find's current one, in the
// document just opened: the find box holds its text, its matches are marked and counted, and
// Enter goes on from it.
export function show_found(app, text, match_case, match) {
  const { find: box, find_text, find_case } = app.elements;
  find_text.value = text;
  find_case.checked = match_case;
  const find = (app.find = { ...fresh_find(), text, match_case, walk: app.find.walk + 1 });
  find.document = app.documents;
  find.ready = face.find_prepare(app.face, text, match_case);
  find.steps = 0;
  find.searched = true;
  find.current = match;
  box.hidden = false;
  show_match(app, match);
  show_status(app);
  paint(app);
  count_matches(app);
}
