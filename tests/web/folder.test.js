// The search of a folder in a real Chromium: the folder opened by the chooser, the picker and a
// drop; its documents listed and searched with the find's rules, held to the search core's
// command on the same folder; a row opening its document at the line with the match current;
// the list's keys; Esc on a large folder; and nothing asked of any server for it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile, rm, mkdtemp } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import * as h from './harness.js';

let server, browser, docs, folder, large;
const pages = [];

const FONT = Buffer.from([0xff, 0x31]); // a font change: markup inside a word
const HIDDEN = Buffer.from([0xff, 0xe8]);
const line = (...parts) =>
  Buffer.concat([
    ...parts.map(part => (typeof part === 'string' ? h.cp866(part) : part)),
    h.cp866('\n'),
  ]);

// A line of filler that holds no match, for the large file.
const filler = k => h.cp866(`строка ${k} без того слова, что ищут в этой папке\n`);

// The folder: a document with the word split by markup, in capitals, twice on a line, after a
// tab, and on a hidden line (not a reader's text); others below it, one not a document; and a
// file larger than a piece the page reads at a time, with matches on both sides of each piece's
// edge and on the line the edge cuts.
function folder_files() {
  const files = {
    'акт.psr': Buffer.concat([
      line('первая строка: ДОГОВОР поставки'),
      line('до', FONT, 'говор и договор'),
      line(HIDDEN, 'скрытый договор'),
      line('итог\tдоговор'),
      line('нет совпадений'),
    ]),
    'sub/письмо.txt': Buffer.concat([
      line('ничего'),
      line('Договор от 1 мая'),
      line(`${' '.repeat(300)}договор далеко справа`),
    ]),
    'sub/deeper/опись.PSR': Buffer.concat([line('до', FONT, 'гово', FONT, 'р')]),
    'sub/readme.doc': line('договор, но не документ'),
    'empty.txt': Buffer.alloc(0),
  };
  const PIECE = 4 << 20;
  const parts = [];
  let size = 0;
  for (let k = 0; size < 2 * PIECE + 100000; k++) {
    // A match a few lines before and after each edge, and on the line an edge cuts.
    const edge = Math.round(size / PIECE) * PIECE;
    const near = size > PIECE / 2 && Math.abs(size - edge) < 200;
    const bytes = near ? line(`договор у края ${k}`) : filler(k);
    parts.push(bytes);
    size += bytes.length;
  }
  parts.push(line('последний договор'));
  files['большой.txt'] = Buffer.concat(parts);
  // Past a piece's edge: a line of 400 KB across the first edge (the viewer keeps its last
  // 511-byte piece), and the text's end at a Ctrl+Z in the second piece, with matches after it
  // there and in the third, which are not the document's.
  const tail = [];
  for (let k = 0, size = 0; size < PIECE - 200000; k++) {
    tail.push(filler(k));
    size += tail[tail.length - 1].length;
  }
  tail.push(line('договор в начале длинной строки ', 'ж'.repeat(400000), ' и договор в её конце'));
  tail.push(line('после длинной строки договор'));
  tail.push(Buffer.alloc(1500000, h.cp866('договор ')), line(''));
  tail.push(Buffer.from([0x1a]), line('за концом текста договор'));
  tail.push(Buffer.alloc(3000000, h.cp866('договор\n')));
  files['конец.txt'] = Buffer.concat(tail);
  return files;
}

before(async () => {
  docs = await h.make_docs_folder({});
  folder = path.join(await mkdtemp(path.join(tmpdir(), 'pisarel-folder-')), 'папка');
  for (const [name, bytes] of Object.entries(folder_files())) {
    await mkdir(path.dirname(path.join(folder, name)), { recursive: true });
    await writeFile(path.join(folder, name), bytes);
  }
  // Many documents: a search long enough to watch and stop.
  large = path.join(path.dirname(folder), 'много');
  await mkdir(large);
  const body = Buffer.concat(Array.from({ length: 2000 }, (_, k) => filler(k)));
  for (let k = 0; k < 300; k++) await writeFile(path.join(large, `${k}.txt`), body);
  server = await h.start_server(docs);
  browser = await h.start_browser();
});

after(async () => {
  await browser.close();
  await server.close();
  await rm(docs, { recursive: true });
  await rm(path.dirname(folder), { recursive: true });
});

async function viewer() {
  const opened = await h.open_viewer(browser, server, { width: 800, height: 500 });
  pages.push(opened);
  return opened.page;
}

// No console errors, and no request at all once the page was there: the folder's files are
// read on the machine, never fetched or sent.
async function close_checked(page) {
  const opened = pages.find(each => each.page === page);
  const asked = opened.record.requests.filter(url => !url.startsWith(`${server.origin}/`));
  await page.close();
  assert.deepEqual(opened.record.errors, [], 'console errors');
  assert.deepEqual(asked, [], 'requests to another origin');
}

async function open_folder(page, directory) {
  const input = await page.$('#folder-input');
  await input.uploadFile(directory);
  await page.waitForFunction(() => !document.getElementById('folder').hidden);
  return rows(page);
}

// The list's rows as text: the place, and the line with its marks in [brackets].
const rows = page =>
  page.$$eval('#folder-list li', items =>
    items.map(item => {
      const where = item.querySelector('.where').textContent;
      const text = item.querySelector('.text');
      if (!text) return where;
      let shown = '';
      for (const node of text.childNodes)
        shown += node.nodeName === 'MARK' ? `[${node.textContent}]` : node.textContent;
      return `${where} ${shown}`;
    }),
  );

async function search(page, text, match_case = false) {
  await page.$eval(
    '#folder-text',
    (input, value) => {
      input.value = value;
    },
    text,
  );
  await page.$eval(
    '#folder-case',
    (box, checked) => {
      box.checked = checked;
    },
    match_case,
  );
  await page.focus('#folder-text');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !window.pisarel.folder.run);
  return page.evaluate(() =>
    window.pisarel.folder.rows.map(row => ({
      path: window.pisarel.folder.documents[row.document].path,
      line: row.line,
      view_line: row.view_line,
      text: row.text,
      matches: row.matches && row.matches.map(m => [m.start, m.end, m.column, m.end_column]),
    })),
  );
}

// The core's command on the same folder, its matches gathered into lines as the rows are.
function core_rows(text, match_case) {
  let out;
  try {
    out = execFileSync(h.SEARCH, ['--json', '-F', match_case ? '-s' : '-i', text, folder], {
      encoding: 'utf8',
    });
  } catch (error) {
    if (error.status !== 1) throw error;
    out = ''; // nothing found
  }
  const lines = [];
  for (const json of out.split('\n').filter(Boolean)) {
    const match = JSON.parse(json);
    const relative = path.relative(folder, match.path).split(path.sep).join('/');
    let last = lines[lines.length - 1];
    if (!last || last.path !== relative || last.line !== match.line) {
      last = { path: relative, line: match.line, view_line: match.view_line, text: match.text };
      last.matches = [];
      lines.push(last);
    }
    const width = [...match.text.slice(match.start, match.end)].length;
    last.matches.push([match.start, match.end, match.column - 1, match.column - 1 + width]);
  }
  return lines;
}

const by_place = (a, b) => a.path.localeCompare(b.path) || a.line - b.line;

test("a folder's documents are listed and searched as the find searches, the core's lines", async () => {
  const page = await viewer();
  // In the order of their paths, as Russian sorts them.
  assert.deepEqual(await open_folder(page, folder), [
    'акт.psr',
    'большой.txt',
    'конец.txt',
    'empty.txt',
    'sub/письмо.txt',
    'sub/deeper/опись.PSR',
  ]);
  assert.equal(await page.$eval('#folder-name', n => n.textContent), 'папка');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'folder-text');

  for (const c of [
    { text: 'договор', match_case: false },
    { text: 'ДОГОВОР', match_case: false },
    { text: 'Договор', match_case: true },
    { text: 'у края', match_case: false },
    { text: 'ничего такого', match_case: false },
  ]) {
    const found = await search(page, c.text, c.match_case);
    const expected = core_rows(c.text, c.match_case);
    assert.deepEqual([...found].sort(by_place), expected.sort(by_place), c.text);
  }
  // The rows: the place as the view counts lines, the line with every match marked; a hidden
  // line is not found, a word split by markup is.
  const found = await search(page, 'договор');
  const found_last_line = found.find(row => row.text === 'последний договор').view_line + 1;
  const shown = (await rows(page)).filter(row => !row.startsWith('конец.txt'));
  assert.deepEqual(shown.slice(0, 3), [
    'акт.psr:1 первая строка: [ДОГОВОР] поставки',
    'акт.psr:2 [договор] и [договор]',
    'акт.psr:3 итог\t[договор]',
  ]);
  for (const row of shown.slice(3, -4))
    assert.match(row, /^большой\.txt:\d+ \[договор\] у края \d+$/);
  assert.deepEqual(shown.slice(-4), [
    `большой.txt:${found_last_line} последний [договор]`,
    'sub/письмо.txt:2 [Договор] от 1 мая',
    `sub/письмо.txt:3 …${' '.repeat(24)}[договор] далеко справа`,
    'sub/deeper/опись.PSR:1 [договор]',
  ]);
  assert.match(
    await page.$eval('#folder-status', s => s.value),
    /^Найдено строк: \d+ в документах: 5 из 6$/,
  );
  assert.equal((await search(page, 'Договор', true)).length, 1);
  assert.match(
    await page.$eval('#folder-status', s => s.value),
    /^Найдено строк: 1 в документах: 1/,
  );
  // No text: the documents again.
  await search(page, '');
  assert.equal((await rows(page)).length, 6);
  await close_checked(page);
});

// The view's top line, the find's text and current match, and the marks over the canvas.
const opened_state = page =>
  page.evaluate(() => {
    const app = window.pisarel;
    return {
      name: app.source && app.source.name,
      top: app.top,
      find_text: document.getElementById('find-text').value,
      find_shown: !document.getElementById('find').hidden,
      current: app.find.current && [app.find.current.line, app.find.current.start],
      marks: document.querySelectorAll('#matches .match.current').length,
      focus: document.activeElement.id,
    };
  });

test('the keys move along the rows, and Enter or a click opens the document at the match', async () => {
  const page = await viewer();
  await open_folder(page, folder);
  const found = await search(page, 'договор');
  // The panel takes its part of the window whatever its rows' length; the view keeps the rest.
  assert.ok(
    await page.$eval('#viewport', view => view.getBoundingClientRect().width >= innerWidth / 2),
  );
  // ↓ from the text goes to the list's first row; the arrows, End and Home move along it.
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'folder-list');
  for (const [key, row] of [
    ['ArrowDown', 1],
    ['ArrowDown', 2],
    ['ArrowUp', 1],
    ['End', found.length - 1],
    ['Home', 0],
    ['ArrowDown', 1],
  ]) {
    await page.keyboard.press(key);
    assert.equal(await page.evaluate(() => window.pisarel.folder.active), row, key);
  }
  // The view's own keys did not move it meanwhile.
  assert.equal(await page.evaluate(() => window.pisarel.top), 0);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.pisarel.source && !window.pisarel.loading);
  await h.settle(page);
  // "акт.psr:2 [договор] и [договор]": the second line at the top, its first match current.
  assert.deepEqual(await opened_state(page), {
    name: 'акт.psr',
    top: 1,
    find_text: 'договор',
    find_shown: true,
    current: [1, 0],
    marks: 1,
    focus: 'folder-list',
  });
  // The find goes on from there: Enter in its box, the next match on the same line.
  await page.focus('#find-text');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.pisarel.find.current.start === 10);
  // The page's own find agrees on the match's place (line, characters, cells).
  assert.deepEqual(
    await page.evaluate(() => {
      const { line, start, end, column, end_column } = window.pisarel.find.current;
      return [line, start, end, column, end_column];
    }),
    [1, ...found[1].matches[1]],
  );

  // A click on a row in the large file: past the first piece, at the view's line.
  const far = found.findIndex(row => row.path === 'большой.txt' && row.line > 100000);
  assert.ok(far > 0);
  await page.click(`#folder-row-${far}`);
  await page.waitForFunction(
    () => window.pisarel.source.name === 'большой.txt' && !window.pisarel.loading,
  );
  await h.settle(page);
  const state = await opened_state(page);
  assert.equal(state.top, found[far].view_line);
  assert.deepEqual(state.current, [found[far].view_line, found[far].matches[0][0]]);
  assert.equal(state.marks, 1);
  // A match past the view's right edge: the view pans to it, and its mark is in the view.
  const right = found.findIndex(row => row.text.endsWith('далеко справа'));
  await page.click(`#folder-row-${right}`);
  await page.waitForFunction(
    () => window.pisarel.source.name === 'sub/письмо.txt' && !window.pisarel.loading,
  );
  await h.settle(page);
  assert.ok((await page.evaluate(() => window.pisarel.left)) > 0);
  assert.ok(
    await page.evaluate(() => {
      const mark = document.querySelector('#matches .match.current').getBoundingClientRect();
      const view = document.getElementById('viewport').getBoundingClientRect();
      return mark.left >= view.left && mark.right <= view.right;
    }),
  );

  // Without a text the rows are the documents: Enter opens one at its top.
  await search(page, '');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(
    () => window.pisarel.source.name === 'большой.txt' && !window.pisarel.loading,
  );
  await h.settle(page);
  assert.equal((await opened_state(page)).top, 0);
  await close_checked(page);
});

test('a large folder shows its progress, Esc stops the search, and the rows found stay', async () => {
  const page = await viewer();
  assert.equal((await open_folder(page, large)).length, 300);
  await page.$eval('#folder-text', input => {
    input.value = 'строка';
  });
  await page.focus('#folder-text');
  await page.keyboard.press('Enter');
  // The page answers while it searches: the progress shows, and Esc is taken mid-way.
  await page.waitForFunction(
    () => !document.getElementById('folder-progress').hidden && window.pisarel.folder.rows.length,
  );
  assert.match(await page.$eval('#folder-status', s => s.value), /^Поиск: \d+ из 300/);
  await page.keyboard.press('Escape');
  const stopped = await page.evaluate(() => ({
    running: Boolean(window.pisarel.folder.run),
    progress: document.getElementById('folder-progress').hidden,
    status: document.getElementById('folder-status').value,
    rows: document.querySelectorAll('#folder-list li').length,
    kept: window.pisarel.folder.rows.length,
  }));
  assert.equal(stopped.running, false);
  assert.equal(stopped.progress, true);
  const [, done] = /^Остановлено: просмотрено (\d+) из 300/.exec(stopped.status);
  assert.ok(Number(done) < 300, stopped.status);
  assert.equal(stopped.rows, stopped.kept);
  assert.ok(stopped.rows > 0);
  // Run to its end, the list holds its most and counts the rest.
  await search(page, 'строка');
  assert.equal((await rows(page)).length, 2000);
  assert.equal(
    await page.$eval('#folder-status', s => s.value),
    'Найдено строк: 600000 в документах: 300 из 300 · показаны первые 2000',
  );
  await close_checked(page);
});

// The browser's folder picker and a dropped folder give handles (here of the page's own private
// storage, filled with the same files).
test('the folder picker and a dropped folder list and search the same documents', async () => {
  const page = await viewer();
  const files = Object.entries(folder_files())
    .filter(([name]) => !name.startsWith('большой') && !name.startsWith('конец'))
    .map(([name, bytes]) => [name, [...bytes]]);
  await page.evaluate(async list => {
    const root = await navigator.storage.getDirectory();
    const top = await root.getDirectoryHandle('папка', { create: true });
    for (const [name, bytes] of list) {
      const parts = name.split('/');
      let directory = top;
      for (const part of parts.slice(0, -1))
        directory = await directory.getDirectoryHandle(part, { create: true });
      const writer = await (
        await directory.getFileHandle(parts.at(-1), { create: true })
      ).createWritable();
      await writer.write(Uint8Array.from(bytes));
      await writer.close();
    }
    window.showDirectoryPicker = async () => top;
  }, files);
  const listed = ['акт.psr', 'empty.txt', 'sub/письмо.txt', 'sub/deeper/опись.PSR'];
  // Its key, Ctrl+Shift+O, as the button.
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyO');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.pisarel.folder.documents);
  assert.deepEqual(await rows(page), listed);
  const from_picker = await search(page, 'договор');
  assert.equal(from_picker.length, 6);

  await page.click('#folder-close');
  assert.equal(await page.$eval('#folder', f => f.hidden), true);
  await page.evaluate(async () => {
    window.pisarel.folder.documents = null;
    const top = await (await navigator.storage.getDirectory()).getDirectoryHandle('папка');
    const item = {
      kind: 'file',
      webkitGetAsEntry: () => ({ isDirectory: true, name: 'папка' }),
      getAsFileSystemHandle: async () => top,
    };
    const drop = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(drop, 'dataTransfer', { value: { items: [item] } });
    document.getElementById('viewport').dispatchEvent(drop);
  });
  await page.waitForFunction(() => window.pisarel.folder.documents);
  assert.deepEqual(await rows(page), listed);
  assert.deepEqual(await search(page, 'договор'), from_picker);
  // Not opened as a document.
  assert.equal(await page.evaluate(() => window.pisarel.source), null);
  await close_checked(page);
});
