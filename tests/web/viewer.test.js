// The viewer in a real Chromium: its canvas against the native software raster's picture, its
// scrolling, find, selection and copy, opening, printing, large and bad documents, and that it
// asks for nothing but the site's own files and logs no error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile, copyFile, mkdtemp, rm } from 'node:fs/promises';
import { execFileSync, spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import * as h from './harness.js';

let server, browser, docs;
const pages = [];

function numbered(count, prefix = 'line') {
  let text = '';
  for (let k = 0; k < count; k++) text += `${prefix} ${k}\n`;
  return Buffer.from(text);
}

// Random bytes from a fixed seed: the same "binary file" every run.
function binary(size) {
  const bytes = Buffer.alloc(size);
  let state = 866;
  for (let k = 0; k < size; k++) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[k] = state >>> 24;
  }
  return bytes;
}

// Lines of bytes that CP866 text seldom holds (ъ Ъ ф, a space and о), so the module's find scan
// meets its key bytes at nearly every place, of lengths around its steps of 64 and 128 places.
function find_scan_lines() {
  const alphabet = [0xea, 0x9a, 0xe4, 0x20, 0xae];
  let state = 1999;
  const next = limit => {
    state = (state * 1103515245 + 12345) >>> 0;
    return (state >>> 8) % limit;
  };
  const lines = [];
  for (let k = 0; k < 1500; k++)
    lines.push(
      Buffer.from(Array.from({ length: next(300) }, () => alphabet[next(alphabet.length)])),
    );
  return lines;
}
const FIND_SCAN_LINES = find_scan_lines();

const FILES = {
  'hundred.txt': numbered(100),
  'million.txt': numbered(1000000, 'x'),
  'find.txt': Buffer.concat([
    h.cp866('первая строка\n'),
    h.cp866('Строка с искомым словом\n'),
    h.cp866('ещё одна\n'),
    h.cp866('искомое слово снова\n'),
    h.cp866('Abc\n'),
    h.cp866('abc\n'),
    Buffer.from([0xff, 0x31]),
    h.cp866('сл'),
    Buffer.from([0xff, 0x30]),
    h.cp866('ово\n'),
    h.cp866('конец\n'),
  ]),
  'copy.psr': Buffer.concat([
    Buffer.from([0xff, 0x31]),
    h.cp866('Жир'),
    Buffer.from([0xff, 0x30]),
    h.cp866('ный '),
    Buffer.from([0x01, 0x02, 0x20, 0xff, 0x5f]),
    h.cp866('под'),
    Buffer.from([0xff, 0x2e]),
    h.cp866('черк\n'),
    Buffer.from('second\tline\n'),
    Buffer.from([0xc9, 0xcd, 0xbb, 0x0a]),
  ]),
  'find-scan.txt': Buffer.concat(FIND_SCAN_LINES.flatMap(line => [line, Buffer.from('\n')])),
  'empty.psr': Buffer.alloc(0),
  'binary.psr': binary(65536),
  'nolf.psr': Buffer.from('a line without its line feed'),
  'nul.psr': Buffer.alloc(65536),
  'utf8.txt': Buffer.from('Привет, мир\n', 'utf8'),
  // An unterminated last line and one of 600 bytes, of which the viewer shows the last 89.
  'dropped.txt': Buffer.from(`first\n${'x'.repeat(600)}\nlast`),
  'large.txt': numbered(2500000, 'a line of a large document,'),
  // Lines up to 200 columns wide, each column's last digit, one with markup and a tab.
  'wide.psr': Buffer.concat([
    ...Array.from({ length: 60 }, (_, k) =>
      Buffer.from(`${'0123456789'.repeat(20).slice(0, k === 40 ? 200 : 50 + ((k * 37) % 150))}\n`),
    ),
    Buffer.from([0xff, 0x31]),
    Buffer.from('bold\t'),
    Buffer.from([0xff, 0x30]),
    Buffer.from(`${'w'.repeat(180)}\n`),
  ]),
  // Full blocks, ink in every row of every line's cells.
  'blocks.txt': Buffer.from('\xdb'.repeat(10).concat('\n').repeat(300), 'latin1'),
};

before(async () => {
  docs = await h.make_docs_folder(FILES);
  for (const c of await h.read_scroll_cases())
    await writeFile(path.join(docs, `lines-${c.lines}.txt`), numbered(c.lines));
  for (const name of ['sample.psr', 'sample.txt'])
    await copyFile(path.join(h.TOP, 'examples', name), path.join(docs, name));
  server = await h.start_server(docs);
  browser = await h.start_browser();
});

after(async () => {
  await browser.close();
  await server.close();
  await rm(docs, { recursive: true });
});

// Every page of every test: only the site's own files asked for, nothing in the console.
async function viewer(options) {
  const opened = await h.open_viewer(browser, server, options);
  pages.push(opened);
  assert.equal(
    await opened.page.evaluate(() => window.pisarel.face.threads),
    h.ISOLATED,
    "the module for the page's isolation",
  );
  return opened.page;
}

async function close_checked(page) {
  const opened = pages.find(each => each.page === page);
  await page.close();
  assert.deepEqual(opened.record.errors, [], 'console errors');
  const foreign = opened.record.requests.filter(url => !url.startsWith(`${server.origin}/`));
  assert.deepEqual(foreign, [], 'requests to another origin');
}

async function open_doc(page, name) {
  await page.evaluate(hash => {
    location.hash = hash;
  }, `#src=docs/${name}`);
  await page.waitForFunction(
    n => window.pisarel.source && window.pisarel.source.name === n && !window.pisarel.loading,
    {},
    name,
  );
  await h.settle(page);
}

async function keys(page, names) {
  for (const name of names) {
    // "Control+Shift+KeyP": the modifiers held while the last is pressed.
    const parts = name.length > 1 && !name.endsWith('+') ? name.split('+') : [name];
    const key = parts.pop();
    for (const modifier of parts) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
  }
  await h.settle(page);
}

async function assert_view_is_native(page, document_name, label) {
  const difference = await h.view_difference(page, path.join(docs, document_name));
  assert.equal(difference, null, `${label}: ${difference}`);
}

test("at ratio 1 the canvas is the window's client area, pixel for pixel", async () => {
  const cases = [
    { doc: 'sample.psr', width: 800, height: 480, down: 0 }, // the README's picture
    { doc: 'sample.psr', width: 640, height: 400, down: 0 },
    { doc: 'sample.psr', width: 1024, height: 768, down: 10 },
    { doc: 'sample.txt', width: 300, height: 100, down: 3 }, // the status partly off the left
    { doc: 'sample.psr', width: 700, height: 18, down: 1 }, // lower than a line
    { doc: 'copy.psr', width: 577, height: 57, down: 0 }, // the rule at the last column
  ];
  for (const c of cases) {
    const page = await viewer({ width: c.width, height: c.height });
    await open_doc(page, c.doc);
    await keys(page, Array(c.down).fill('ArrowDown'));
    const state = await h.view_state(page);
    assert.deepEqual(
      [state.width, state.height, state.scale, state.top],
      [c.width, c.height, 1, c.down],
    );
    await assert_view_is_native(page, c.doc, `${c.doc} ${c.width}x${c.height}`);
    // The README's picture of the page (docs/web-screenshot.png is a copy of it).
    if (c === cases[0])
      await page.screenshot({ path: path.join(h.TOP, 'build/web/web-screenshot.png') });
    await close_checked(page);
  }
});

test('at ratios 2, 3 and 1.5 every picture pixel is a square of whole device pixels', async () => {
  const cases = [
    { ratio: 2, width: 320, height: 200, scale: 2 },
    { ratio: 3, width: 300, height: 190, scale: 3 },
    { ratio: 1.5, width: 400, height: 300, scale: 2 },
  ];
  for (const c of cases) {
    const page = await viewer({ width: c.width, height: c.height, ratio: c.ratio });
    await open_doc(page, 'sample.psr');
    const state = await h.view_state(page);
    assert.equal(state.scale, c.scale);
    assert.equal(state.width, Math.floor(Math.round(c.width * c.ratio) / c.scale));
    const canvas = await page.$eval('#view', v => [v.width, v.height]);
    assert.deepEqual(canvas, [state.width * c.scale, state.height * c.scale]);
    await assert_view_is_native(page, 'sample.psr', `ratio ${c.ratio}`);
    await close_checked(page);
  }
});

test('Ctrl+plus and Ctrl+minus step the whole-number scale from 1 to 4', async () => {
  const page = await viewer({ width: 400, height: 300 });
  await open_doc(page, 'sample.psr');
  const steps = [
    { keys: ['Control+Equal'], scale: 2 },
    { keys: ['Control+Equal', 'Control+Equal'], scale: 4 },
    { keys: ['Control+Equal'], scale: 4 },
    { keys: ['Control+Minus'], scale: 3 },
    { keys: ['Control+Digit0'], scale: 1 },
    { keys: ['Control+Minus'], scale: 1 },
  ];
  for (const step of steps) {
    await keys(page, step.keys);
    const state = await h.view_state(page);
    assert.equal(state.scale, step.scale, step.keys.join(' '));
    assert.equal(state.width, Math.floor(400 / step.scale));
    await assert_view_is_native(page, 'sample.psr', `zoom ${step.scale}`);
  }
  // The ratio changes with the window's size (the browser's zoom): the view follows both.
  // (An emulated ratio alone tells the page nothing; a real one changes its media queries,
  // which the page follows too.)
  for (const [k, ratio] of [2, 3, 1].entries()) {
    const viewport = page.viewport();
    await page.setViewport({ ...viewport, height: viewport.height + 19, deviceScaleFactor: ratio });
    await page.waitForFunction(r => window.pisarel.view.scale === r, {}, ratio);
    await h.settle(page);
    const state = await h.view_state(page);
    assert.deepEqual([state.width, state.height], [400, 300 + 19 * (k + 1)], `ratio ${ratio}`);
    await assert_view_is_native(page, 'sample.psr', `ratio ${ratio}`);
  }
  await close_checked(page);
});

test('the manifest installs the site as an app that opens .psr files', async () => {
  const page = await viewer({ width: 400, height: 300 });
  const session = await page.createCDPSession();
  const manifest = await session.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const data = JSON.parse(manifest.data);
  assert.equal(data.display, 'standalone');
  assert.deepEqual(data.file_handlers[0].accept['application/x-pisarel'], ['.psr', '.PSR']);
  await session.detach();
  await close_checked(page);
});

test("the keys move the top line as the window's do", async () => {
  // 400 pixels show 21 lines, so a page is 20.
  const cases = [
    { keys: ['ArrowDown'], top: 1 },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowUp'], top: 1 },
    { keys: ['ArrowUp'], top: 0 },
    { keys: ['PageDown'], top: 20 },
    { keys: ['PageDown', 'PageDown', 'PageUp'], top: 20 },
    { keys: ['End'], top: 100 },
    { keys: ['End', 'PageDown', 'ArrowDown'], top: 100 },
    { keys: ['End', 'Home'], top: 0 },
    { keys: ['ArrowDown', 'ArrowLeft', 'ArrowRight', 'KeyX', 'Space'], top: 1 },
  ];
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'hundred.txt');
  for (const c of cases) {
    await keys(page, ['Home']);
    await keys(page, c.keys);
    assert.equal((await h.view_state(page)).top, c.top, c.keys.join(' '));
  }
  await assert_view_is_native(page, 'hundred.txt', 'after the keys');
  // Below one line of height a page step goes the other way, as in the window.
  await h.set_view_size(page, 640, 18);
  await keys(page, ['Home', 'ArrowDown', 'ArrowDown', 'PageDown']);
  assert.equal((await h.view_state(page)).top, 1);
  await close_checked(page);
});

test("a wheel notch moves one line; a touchpad's pixels are gathered into lines", async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'hundred.txt');
  await page.mouse.move(100, 200);
  const wheel = async deltas => {
    for (const deltaY of deltas) await page.mouse.wheel({ deltaY });
    await h.settle(page);
  };
  const stroke = async deltas => {
    await page.evaluate(list => {
      for (const deltaY of list)
        document
          .getElementById('viewport')
          .dispatchEvent(
            new WheelEvent('wheel', { deltaY, deltaMode: 0, bubbles: true, cancelable: true }),
          );
    }, deltas);
    await h.settle(page);
  };
  const cases = [
    { move: () => wheel([100]), top: 1 },
    { move: () => wheel([100, 100, -100]), top: 2 },
    { move: () => wheel([3]), top: 3 },
    { move: () => wheel([-100, -100, -100, -100]), top: 0 },
    { move: () => stroke([4, 4, 4, 4]), top: 0 },
    { move: () => stroke([4]), top: 1 },
    { move: () => stroke([19 * 3 + 1]), top: 4 },
    { move: () => stroke([-30, -30]), top: 1 },
  ];
  for (const [k, c] of cases.entries()) {
    await c.move();
    assert.equal((await h.view_state(page)).top, c.top, `step ${k}`);
  }
  // Over the scroll bar the wheel scrolls too.
  const bar = await page.$eval('#track', t => {
    const b = t.getBoundingClientRect();
    return [b.left + 5, b.top + 100];
  });
  await page.mouse.move(...bar);
  await wheel([100, 100]);
  assert.equal((await h.view_state(page)).top, 3);
  await close_checked(page);
});

test('a finger dragged over the view moves the document with it, a line per 19 pixels', async () => {
  const page = await viewer({ width: 640, height: 400, touch: true });
  await open_doc(page, 'hundred.txt');
  const drag = async (from, to) => {
    await page.touchscreen.touchStart(200, from);
    const step = Math.sign(to - from) * 10;
    for (let y = from + step; Math.sign(to - y) === Math.sign(step); y += step)
      await page.touchscreen.touchMove(200, y);
    await page.touchscreen.touchMove(200, to);
    await page.touchscreen.touchEnd();
    await h.settle(page);
    return (await h.view_state(page)).top;
  };
  const cases = [
    { from: 300, to: 300 - 19 * 3 - 5, top: 3 }, // up: the document follows, down the lines
    { from: 150, to: 190, top: 1 }, // down by two lines' height
    { from: 200, to: 190, top: 1 }, // less than a line: nothing
    { from: 300, to: 100, top: 11 },
  ];
  for (const c of cases) assert.equal(await drag(c.from, c.to), c.top, JSON.stringify(c));
  assert.equal(await page.evaluate(() => window.pisarel.selection), null);
  await close_checked(page);
});

test('the view pans sideways in whole columns, to every edge, by keys, wheel, stroke and finger', async () => {
  const page = await viewer({ width: 640, height: 400, touch: true });
  await open_doc(page, 'wide.psr');
  await page.waitForFunction(() => window.pisarel.widest === 200);
  // 80 columns show of the 200 of the widest line: the view pans up to column 120.
  const left = async () => page.evaluate(() => window.pisarel.left);
  const stroke = async (deltaX, options = {}) => {
    await page.evaluate(
      (dx, o) =>
        document.getElementById('viewport').dispatchEvent(
          new WheelEvent('wheel', {
            deltaX: o.shift ? 0 : dx,
            deltaY: o.shift ? dx : 0,
            shiftKey: Boolean(o.shift),
            deltaMode: o.lines ? 1 : 0,
            bubbles: true,
            cancelable: true,
          }),
        ),
      deltaX,
      options,
    );
    await h.settle(page);
  };
  const drag = async dx => {
    await page.touchscreen.touchStart(300, 200);
    for (let x = 300; Math.abs(x - 300) < Math.abs(dx); x += Math.sign(dx) * 10)
      await page.touchscreen.touchMove(x, 200);
    await page.touchscreen.touchMove(300 + dx, 200);
    await page.touchscreen.touchEnd();
    await h.settle(page);
  };
  const bar = async fraction => {
    await page.$eval(
      '#hscroll',
      (el, f) => {
        el.scrollLeft = f * (el.scrollWidth - el.clientWidth);
      },
      fraction,
    );
    await page.waitForFunction(() => !window.pisarel.paint_asked);
    await h.settle(page);
  };
  const cases = [
    { move: () => keys(page, ['ArrowRight']), left: 1 },
    { move: () => keys(page, ['ArrowLeft', 'ArrowLeft']), left: 0 }, // the left edge
    { move: () => keys(page, Array(130).fill('ArrowRight')), left: 120 }, // the right edge
    { move: () => keys(page, ['ArrowLeft']), left: 119 },
    { move: () => stroke(-120, { lines: true }), left: 115 }, // a notch: four columns
    { move: () => stroke(-3), left: 115 }, // a touchpad's pixels, gathered
    { move: () => stroke(-6), left: 114 },
    { move: () => stroke(8 * 5, { shift: true }), left: 118 }, // Shift and the wheel, a pixel left over
    { move: () => drag(8 * 3 + 2), left: 115 }, // the finger moves the text with it
    { move: () => bar(0), left: 0 },
    { move: () => bar(1), left: 120 },
    { move: () => keys(page, ['End']), left: 120, top: 61 }, // the bottom edge
    { move: () => keys(page, ['Home', ...Array(70).fill('ArrowLeft')]), left: 50, top: 0 },
  ];
  for (const [k, c] of cases.entries()) {
    await c.move();
    assert.equal(await left(), c.left, `step ${k}`);
    const state = await h.view_state(page);
    if (c.top !== undefined) assert.equal(state.top, c.top, `step ${k}`);
  }
  // Panned, the lines move and the status and the rule stay: the native picture at that column.
  for (const at of [0, 37, 120]) {
    await page.evaluate(a => {
      window.pisarel.left = a;
    }, at);
    await keys(page, ['ArrowDown']);
    const state = await h.view_state(page);
    const expected = h.scaled(
      await h.native_picture(path.join(docs, 'wide.psr'), [
        'view',
        state.width,
        state.height,
        state.top,
        at,
      ]),
      state.scale,
    );
    assert.equal(h.first_difference(await h.canvas_pixels(page), expected), null, `column ${at}`);
  }
  // No line wider than the view: no scroll bar, no pan.
  await open_doc(page, 'hundred.txt');
  await keys(page, ['ArrowRight']);
  assert.equal(await left(), 0);
  assert.equal(await page.$eval('#hscroll', b => b.hidden), true);
  await close_checked(page);
});

// The bar's commands, each reachable on the bar or in its menu at every size.
const COMMANDS = [
  'open',
  'folder-open',
  'reload',
  'find-open',
  'goto-open',
  'save',
  'print',
  'page-setup',
  'zoom-out',
  'zoom-in',
];

test('every command is reachable and the view takes the rest, from a phone to a 3840 px screen', async () => {
  const sizes = [
    { width: 360, height: 640, ratio: 3, touch: true }, // a phone
    { width: 414, height: 896, ratio: 2, touch: true },
    { width: 600, height: 900, ratio: 1 },
    { width: 768, height: 1024, ratio: 2 },
    { width: 1280, height: 800, ratio: 1 },
    { width: 1920, height: 1080, ratio: 1.5 },
    { width: 3840, height: 2160, ratio: 1 }, // a very wide screen: the picture as it is
  ];
  for (const size of sizes) {
    const label = `${size.width}x${size.height} at ${size.ratio}`;
    const page = await viewer({ touch: Boolean(size.touch) });
    await page.setViewport({
      width: size.width,
      height: size.height,
      deviceScaleFactor: size.ratio,
      hasTouch: Boolean(size.touch),
    });
    await open_doc(page, 'sample.psr');
    await page.waitForFunction(() => window.pisarel.widest > 0);
    await h.settle(page);
    // The view: everything below the bar but its two scroll bars.
    const layout = await page.evaluate(() => {
      const box = id => document.getElementById(id).getBoundingClientRect().toJSON();
      return {
        view: box('viewport'),
        bar: box('bar'),
        scrollbar: box('scrollbar'),
        hscroll: box('hscroll'),
        width: innerWidth,
        height: innerHeight,
      };
    });
    assert.equal(layout.view.top, layout.bar.bottom, label);
    assert.equal(layout.view.left, 0, label);
    assert.equal(layout.view.right, layout.scrollbar.left, label);
    assert.equal(layout.scrollbar.right, layout.width, label);
    assert.equal(layout.view.bottom, layout.hscroll.top, label);
    assert.equal(layout.hscroll.bottom, layout.height, label);
    await assert_view_is_native(page, 'sample.psr', label);
    // Each command shows on the bar, or once the menu is opened, whole and not covered.
    const shown = async id =>
      page.evaluate(command => {
        const button = document.getElementById(command);
        const box = button.getBoundingClientRect();
        if (box.width === 0 || box.left < 0 || box.right > innerWidth || box.top < 0) return false;
        const hit = document.elementFromPoint(
          (box.left + box.right) / 2,
          (box.top + box.bottom) / 2,
        );
        return hit === button || button.contains(hit);
      }, id);
    const in_menu = [];
    for (const id of COMMANDS) {
      if (await shown(id)) continue;
      await page.click('#menu');
      assert.ok(await shown(id), `${label}: ${id} in the menu`);
      in_menu.push(id);
      await keys(page, ['Escape']);
    }
    if (size.width >= 1280) assert.deepEqual(in_menu, [], `${label}: all on the bar`);
    if (size.width <= 414) assert.ok(in_menu.length > 0, `${label}: a menu`);
    // Every column of the widest line comes into view.
    const state = await h.view_state(page);
    const widest = await page.evaluate(() => window.pisarel.widest);
    const columns = Math.floor(state.width / 8);
    await keys(page, Array(Math.max(0, widest - columns) + 2).fill('ArrowRight'));
    assert.equal(
      await page.evaluate(() => window.pisarel.left),
      Math.max(0, widest - columns),
      label,
    );
    await close_checked(page);
  }
});

test('where one is, go to a line, and the keys go back to the view after every command', async () => {
  // The plain chooser, whose closing the test sees (the file picker is the browser's own).
  const init = () => delete window.showOpenFilePicker;
  const page = await viewer({ width: 640, height: 400, init });
  // Before any document, the view's place says how to open one.
  assert.deepEqual(await page.$eval('#welcome', w => [w.hidden, w.textContent]), [
    false,
    'Откройте документ: кнопка «Открыть…» или перетащите файл сюда',
  ]);
  const focused = () => page.evaluate(() => document.activeElement.id);
  const position = () => page.$eval('#position', p => p.value);
  // The chooser closed, a file chosen or none: Space and Enter go to the view, not to the
  // open button again.
  const ends = [
    chooser => chooser.accept([path.join(docs, 'hundred.txt')]),
    chooser => chooser.cancel(),
  ];
  for (const [k, end] of ends.entries()) {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
    await end(chooser);
    await page.waitForFunction(() => window.pisarel.lines === 100);
    await h.settle(page);
    assert.equal(await focused(), 'viewport', `chooser ${k}`);
    const again = page.waitForFileChooser({ timeout: 500 }).then(
      () => true,
      () => false,
    );
    await keys(page, ['Space', 'Enter']);
    assert.equal(await again, false, `no chooser after chooser ${k}`);
    assert.equal(await position(), 'строка 1 из 100');
    assert.equal(await page.$eval('#name', n => n.textContent), 'hundred.txt');
  }
  await keys(page, ['PageDown']);
  assert.equal(await position(), 'строка 21 из 100');
  // Ctrl+G: the line as people count it, at the top; the picture's status says its index.
  const cases = [
    { typed: '57', top: 56, position: 'строка 57 из 100' },
    { typed: '1', top: 0, position: 'строка 1 из 100' },
    { typed: '100', top: 99, position: 'строка 100 из 100' },
    { typed: '5000', top: 99, position: 'строка 100 из 100' },
  ];
  for (const c of cases) {
    await keys(page, ['Control+KeyG']);
    assert.equal(await focused(), 'goto-line');
    await page.keyboard.type(c.typed);
    await keys(page, ['Enter']);
    assert.equal((await h.view_state(page)).top, c.top, c.typed);
    assert.equal(await position(), c.position, c.typed);
    assert.equal(await focused(), 'viewport', c.typed);
  }
  await assert_view_is_native(page, 'hundred.txt', 'after going to line 100');
  await keys(page, ['End']);
  assert.equal(await position(), 'конец, строк: 100');
  // Esc leaves a dialog unchanged, and the keys are the view's again.
  await keys(page, ['Home', 'Control+KeyG']);
  await page.keyboard.type('30');
  await keys(page, ['Escape']);
  assert.equal((await h.view_state(page)).top, 0);
  assert.equal(await focused(), 'viewport');
  await keys(page, ['Control+Shift+KeyP']);
  assert.equal(await page.$eval('#setup', d => d.open), true);
  await keys(page, ['Escape']);
  assert.equal(await focused(), 'viewport');
  // A button pressed with the mouse gives the keys back to the view too.
  await page.click('#reload');
  await h.settle(page);
  assert.equal(await focused(), 'viewport');
  // And from the menu (at this width the zoom is there).
  await page.click('#menu');
  await page.click('#zoom-in');
  await h.settle(page);
  assert.equal(await focused(), 'viewport');
  assert.equal(await page.$eval('#bar', b => b.classList.contains('open')), false);
  await keys(page, ['Control+Digit0']);
  // Every command has a name to be read out and a key; Tab goes through the bar to the view.
  const named = await page.$$eval('#bar button', list =>
    list.map(b => [
      b.id,
      (b.getAttribute('aria-label') || b.textContent).trim(),
      b.getAttribute('aria-keyshortcuts') || '',
    ]),
  );
  for (const [id, name, key] of named) {
    assert.ok(name.length > 0, `${id} has a name`);
    assert.ok(key.length > 0, `${id} has a key`);
  }
  // Every control a reader of the screen meets has a name: the bar's, the find box's, the
  // scroll bars and each dialog's.
  const CONTROLS = ['button', 'searchbox', 'textbox', 'checkbox', 'combobox', 'spinbutton'];
  const unnamed = async () => {
    const missing = [];
    const walk = node => {
      if ([...CONTROLS, 'scrollbar', 'dialog'].includes(node.role) && !node.name.trim())
        missing.push(node.role);
      for (const child of node.children || []) walk(child);
    };
    walk(await page.accessibility.snapshot());
    return missing;
  };
  const surfaces = [
    { open: ['Control+KeyF'], close: ['Escape'] },
    { open: ['Control+KeyG'], close: ['Escape'] },
    { open: ['Control+Shift+KeyP'], close: ['Escape'] },
  ];
  for (const s of surfaces) {
    await keys(page, s.open);
    assert.deepEqual(await unnamed(), [], s.open.join(' '));
    await keys(page, s.close);
    assert.equal(await focused(), 'viewport', `after ${s.open.join(' ')}`);
  }
  await page.evaluate(() => document.activeElement.blur());
  const order = [];
  for (let k = 0; k < 14; k++) {
    await page.keyboard.press('Tab');
    order.push(await focused());
  }
  // The bar's own buttons in their order, the menu's button, then the view.
  const expected = await page.evaluate(() => [
    ...[...document.querySelectorAll('#commands button')].map(b => b.id),
    ...(document.getElementById('menu').hidden ? [] : ['menu']),
    'viewport',
  ]);
  const reached = order.filter(Boolean);
  assert.deepEqual(reached.slice(0, expected.length), expected);
  assert.ok(order.includes('viewport'), order.join(' '));
  assert.ok(!order.includes('line-up') && !order.includes('line-down'), order.join(' '));
  await close_checked(page);
});

test('the scroll bar reaches every line of a million-line document', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'million.txt');
  assert.equal((await h.view_state(page)).lines, 1000000);
  const track = await page.$eval('#track', t => {
    const b = t.getBoundingClientRect();
    return { x: b.left + b.width / 2, top: b.top, height: b.height };
  });
  const thumb = async () =>
    page.$eval('#thumb', t => {
      const b = t.getBoundingClientRect();
      return { y: b.top + b.height / 2, top: b.top, height: b.height };
    });
  const drag_to = async fraction => {
    const at = await thumb();
    await page.mouse.move(track.x, at.y);
    await page.mouse.down();
    await page.mouse.move(track.x, at.y + 5, { steps: 2 });
    const travel = track.height - at.height;
    await page.mouse.move(track.x, track.top + at.height / 2 + fraction * travel, { steps: 4 });
    await page.mouse.up();
    await h.settle(page);
    return (await h.view_state(page)).top;
  };
  const per_pixel = 1000000 / (track.height - (await thumb()).height);
  assert.ok(Math.abs((await drag_to(0.5)) - 500000) <= per_pixel, 'the middle');
  assert.equal(await drag_to(1.2), 1000000);
  assert.equal(await drag_to(-1), 0);
  // A press on the track below the thumb is a page down, above it a page up.
  const middle = await drag_to(0.5);
  await page.mouse.click(track.x, track.top + track.height - 5);
  await h.settle(page);
  assert.equal((await h.view_state(page)).top, middle + 20);
  await page.mouse.click(track.x, track.top + 2);
  await h.settle(page);
  assert.equal((await h.view_state(page)).top, middle);
  await keys(page, ['End', 'ArrowUp']);
  assert.equal(await page.$eval('#scrollbar', s => s.getAttribute('aria-valuenow')), '999999');
  await assert_view_is_native(page, 'million.txt', 'near the end');
  await close_checked(page);
});

test('find: case-blind unless asked, markup-blind, from the top line, round the ends, counted', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'find.txt');
  const cases = [
    {
      text: 'строка',
      top: 0,
      steps: [
        ['Enter', 0, 7, '1 из 2'],
        ['Enter', 1, 0, '2 из 2'],
        ['Enter', 0, 7, '1 из 2 · продолжен с начала'],
      ],
    },
    {
      text: 'Строка',
      match_case: true,
      top: 0,
      steps: [
        ['Enter', 1, 0, '1 из 1'],
        ['Enter', 1, 0, '1 из 1 · продолжен с начала'],
      ],
    },
    // Line 6 is "сл" and "ово" in two fonts: one word to a reader.
    {
      text: 'слово',
      top: 0,
      steps: [
        ['Enter', 1, 17, '1 из 3'],
        ['Enter', 3, 8, '2 из 3'],
        ['Enter', 6, 0, '3 из 3', 6],
      ],
    },
    {
      text: 'СЛОВО',
      top: 2,
      steps: [
        ['Shift+Enter', 1, 17, '1 из 3', 1],
        ['Shift+Enter', 6, 0, '3 из 3 · продолжен с конца', 6],
        ['Enter', 1, 17, '1 из 3 · продолжен с начала', 1],
      ],
    },
    { text: 'иском', top: 3, steps: [['Enter', 3, 0, '2 из 2']] }, // the top line's own
    {
      text: 'ABC',
      top: 0,
      steps: [
        ['Enter', 4, 0, '1 из 2', 4], // under the status: brought to the top
        ['Shift+Enter', 5, 0, '2 из 2 · продолжен с конца', 4],
      ],
    },
    { text: 'abc', match_case: true, top: 0, steps: [['Enter', 5, 0, '1 из 1', 5]] },
    { text: '€', top: 0, steps: [['Enter', null, null, 'Не найдено']] }, // no CP866 byte
    { text: 'ъъъ', top: 0, steps: [['Enter', null, null, 'Не найдено']] },
  ];
  await keys(page, ['Control+KeyF']);
  assert.equal(await page.$eval('#find', f => f.hidden), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'find-text');
  // Five lines show, four above the status: a match below them brings its line to the top.
  await h.set_view_size(page, 640, 100);
  for (const c of cases) {
    await page.evaluate(() => document.getElementById('find-text').blur());
    await keys(page, ['Home', ...Array(c.top).fill('ArrowDown')]);
    await page.$eval(
      '#find-case',
      (box, on) => {
        if (box.checked !== on) box.click();
      },
      Boolean(c.match_case),
    );
    await page.$eval(
      '#find-text',
      (input, text) => {
        input.value = text;
        input.dispatchEvent(new Event('input'));
        input.focus();
      },
      c.text,
    );
    for (const [key, line, column, status, top = c.top] of c.steps) {
      await keys(page, [key]);
      await page.waitForFunction(() => {
        const find = window.pisarel.find;
        return !find.searching && (find.count || !find.current);
      });
      const shown = await page.evaluate(() => {
        const find = window.pisarel.find;
        return {
          current: find.current && [find.current.line, find.current.column],
          status: document.getElementById('find-status').value,
          top: window.pisarel.top,
        };
      });
      const label = `${c.text} ${key} from ${c.top}`;
      assert.deepEqual(shown.current, line === null ? null : [line, column], label);
      assert.equal(shown.status, status, label);
      assert.equal(shown.top, top, label);
    }
  }
  // Every match on the screen is marked over the canvas, the current one apart.
  await keys(page, ['Home']);
  await page.$eval('#find-text', input => {
    input.value = 'о';
    input.dispatchEvent(new Event('input'));
    input.focus();
  });
  await keys(page, ['Enter']);
  await h.settle(page);
  const marks = await page.$$eval('#matches div', list => list.map(m => m.className));
  // "первая строка", "Строка с искомым словом" (4), "ещё одна", "искомое слово снова" (5), ...
  assert.equal(marks.length, 1 + 4 + 1 + 5);
  assert.equal(marks.filter(m => m === 'match current').length, 1);
  await assert_view_is_native(page, 'find.txt', 'with the matches marked');
  await keys(page, ['Escape']);
  assert.equal(await page.$eval('#find', f => f.hidden), true);
  assert.equal(await page.$$eval('#matches div', list => list.length), 0);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'viewport');
  await close_checked(page);
});

// Lines of words in both cases with font changes inside them, doubled escapes and tabs: what
// the page's find walks in slices, held to the search core's command on the same file.
function find_core_lines() {
  const words = ['договор', 'ДОГОВОР', 'Договор', 'поставка', 'abc', 'ABC', 'Ёлка', 'ёлка', 'x'];
  let state = 3301;
  const next = limit => {
    state = (state * 1103515245 + 12345) >>> 0;
    return (state >>> 8) % limit;
  };
  const lines = [];
  for (let k = 0; k < 6000; k++) {
    const parts = [];
    for (let w = next(6); w > 0; w--) {
      let word = h.cp866(words[next(words.length)]);
      if (next(4) === 0) {
        const cut = 1 + next(word.length - 1 || 1);
        word = Buffer.concat([
          word.subarray(0, cut),
          Buffer.from([0xff, 0x31]),
          word.subarray(cut),
          Buffer.from([0xff, 0x30]),
        ]);
      }
      parts.push(
        word,
        Buffer.from(next(5) === 0 ? '\t' : next(9) === 0 ? '\xff\xff' : ' ', 'latin1'),
      );
    }
    lines.push(Buffer.concat(parts));
  }
  return Buffer.concat(lines.flatMap(line => [line, Buffer.from('\n')]));
}

test("the page's find gives the search core's matches, line and cell, over a whole document", async () => {
  const file = path.join(docs, 'find-core.psr');
  await writeFile(file, find_core_lines());
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'find-core.psr');
  const cases = [
    { text: 'договор', match_case: false, args: ['-i'] },
    { text: 'Договор', match_case: true, args: ['-s'] },
    { text: 'ёлка', match_case: false, args: ['-i'] },
    { text: 'c a', match_case: false, args: ['-i'] },
    { text: 'вка\tx', match_case: false, args: ['-i'] },
    { text: 'ABC', match_case: true, args: ['-s'] },
  ];
  for (const c of cases) {
    let core = '';
    try {
      core = execFileSync(h.SEARCH, ['--json', '-F', ...c.args, c.text, file], {
        encoding: 'utf8',
      });
    } catch (error) {
      if (error.status !== 1) throw error; // 1: no match
    }
    const expected = core
      .split('\n')
      .filter(Boolean)
      .map(line => {
        const match = JSON.parse(line);
        return [match.view_line, match.column - 1];
      });
    const shown = await page.evaluate(
      async (text, match_case) => {
        const face = await import('./face.js');
        const app = window.pisarel;
        face.find_prepare(app.face, text, match_case);
        const all = [];
        let at = { line: 0, start: -1 };
        for (;;) {
          const result = face.find_forward(app.face, at.line, at.start, 700);
          if (result === -1) break;
          if (result === 0) {
            at = { line: face.walk_line(app.face), start: -1 };
            continue;
          }
          at = face.found(app.face);
          all.push([at.line, at.column]);
        }
        face.count_start(app.face);
        for (let line = 0; line >= 0;)
          line = face.count(app.face, line, 500, { line: 0, start: 0 });
        return { all, counted: face.counted(app.face)[0] };
      },
      c.text,
      c.match_case,
    );
    assert.ok(expected.length > 0 || c.text === 'ABC', `${c.text}: the core finds some`);
    assert.deepEqual(shown.all, expected, c.text);
    assert.equal(shown.counted, expected.length, `${c.text}: counted`);
  }
  await close_checked(page);
});

async function copied(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC', { commands: ['copy'] });
  await page.keyboard.up('Control');
  return page.evaluate(() => navigator.clipboard.readText());
}

// The module's own vector scan against a plain search of the same lines: needles cut from the
// lines (up to 70 bytes, longer than a vector step of 64 places) and the same with one byte
// changed, from lines before, at and after each.
test("find in the module gives the plain search's line for every needle and first line", async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'find-scan.txt');
  let state = 24;
  const next = limit => {
    state = (state * 1103515245 + 12345) >>> 0;
    return (state >>> 8) % limit;
  };
  const cases = [];
  while (cases.length < 600) {
    const from = next(FIND_SCAN_LINES.length);
    const line = FIND_SCAN_LINES[from];
    if (line.length === 0) continue;
    const length = 1 + next(Math.min(70, line.length));
    const at = next(line.length - length + 1);
    const needle = Buffer.from(line.subarray(at, at + length));
    if (cases.length % 2) needle[next(length)] ^= 0x01;
    for (const first of [Math.max(0, from - 1 - next(40)), from, from + 1]) {
      let expected = -1;
      for (let k = first; k < FIND_SCAN_LINES.length && expected < 0; k++)
        if (FIND_SCAN_LINES[k].includes(needle)) expected = k;
      cases.push({ needle: [...needle], first, expected });
    }
  }
  const found = await page.evaluate(async cases => {
    const face = await import('./face.js');
    // A find-next from the line above first looks from first on.
    return cases.map(c =>
      face.find_next(window.pisarel.face, Uint8Array.from(c.needle), c.first - 1),
    );
  }, cases);
  assert.equal(await page.evaluate(() => window.pisarel.lines), FIND_SCAN_LINES.length);
  for (let k = 0; k < cases.length; k++)
    assert.equal(
      found[k],
      cases[k].expected,
      `needle ${Buffer.from(cases[k].needle).toString('hex')} from line ${cases[k].first}`,
    );
  await close_checked(page);
});

test('selection by cells across lines copies Unicode text without the markup', async () => {
  await browser
    .defaultBrowserContext()
    .overridePermissions(server.origin, [
      'clipboard-read',
      'clipboard-write',
      'clipboard-sanitized-write',
    ]);
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'copy.psr');
  const box = await page.$eval('#view', v => {
    const b = v.getBoundingClientRect();
    return [b.left, b.top];
  });
  const cell = (column, line) => [box[0] + column * 8 + 3, box[1] + line * 19 + 9];
  const cases = [
    { from: [0, 0], to: [6, 0], text: 'Жирный ' },
    { from: [7, 0], to: [16, 0], text: '☺☻ подчерк' },
    { from: [3, 0], to: [2, 1], text: 'ный ☺☻ подчерк\nsec' },
    { from: [2, 1], to: [3, 0], text: 'ный ☺☻ подчерк\nsec' }, // dragged backwards
    { from: [0, 1], to: [20, 2], text: 'second\tline\n╔═╗' },
  ];
  for (const c of cases) {
    await page.mouse.move(...cell(...c.from));
    await page.mouse.down();
    await page.mouse.move(...cell(...c.to), { steps: 3 });
    await page.mouse.up();
    assert.equal(await copied(page), c.text, JSON.stringify(c));
  }
  await keys(page, ['Control+KeyA']);
  assert.equal(await copied(page), 'Жирный ☺☻ подчерк\nsecond\tline\n╔═╗');
  // The selection is drawn over the canvas, never into it.
  await assert_view_is_native(page, 'copy.psr', 'with a selection');
  // The visible lines are in the page as text.
  assert.deepEqual(await page.$$eval('#lines p', ps => ps.map(p => p.textContent)), [
    'Жирный ☺☻ подчерк',
    'second\tline',
    '╔═╗',
  ]);
  await close_checked(page);
});

test('save as text writes the document as UTF-8, a line feed after each line', async () => {
  const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-save-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  // A download, as in a browser without a save picker (the picker is tested with the long
  // saves, hostile.test.js).
  const init = () => delete window.showSaveFilePicker;
  const page = await viewer({ width: 640, height: 400, init });
  const cases = [
    { doc: 'copy.psr', name: 'copy.txt', text: 'Жирный ☺☻ подчерк\nsecond\tline\n╔═╗\n' },
    {
      doc: 'find.txt',
      name: 'find.txt',
      text: 'первая строка\nСтрока с искомым словом\nещё одна\nискомое слово снова\nAbc\nabc\nслово\nконец\n',
    },
    { doc: 'empty.psr', name: 'empty.txt', text: '' },
  ];
  for (const c of cases) {
    await open_doc(page, c.doc);
    await keys(page, ['Control+KeyS']);
    const saved = path.join(folder, c.name);
    for (let wait = 0; wait < 50; wait++) {
      try {
        assert.equal(await readFile(saved, 'utf8'), c.text, c.doc);
        break;
      } catch (error) {
        if (wait === 49) throw error;
        await new Promise(resolve => setTimeout(resolve, 100));
      }
    }
  }
  await session.detach();
  await rm(folder, { recursive: true });
  await close_checked(page);
});

test('opening: the button, a dropped file, #src of this site only, and reload', async () => {
  // The button's plain chooser, as in a browser without a file picker (the picker is tested
  // with the reloads, hostile.test.js).
  const init = () => delete window.showOpenFilePicker;
  const page = await viewer({ width: 640, height: 400, init });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([path.join(docs, 'sample.psr')]);
  await page.waitForFunction(() => window.pisarel.lines === 62);
  await h.settle(page);
  await assert_view_is_native(page, 'sample.psr', 'opened with the button');
  assert.equal(await page.$eval('#welcome', w => w.hidden), true);

  const bytes = [...FILES['hundred.txt']];
  await page.evaluate(list => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(list)], 'dropped.txt'));
    document
      .getElementById('viewport')
      .dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }),
      );
  }, bytes);
  await page.waitForFunction(() => window.pisarel.lines === 100);
  await h.settle(page);
  assert.equal(await page.$eval('#name', n => n.textContent), 'dropped.txt');

  // Another origin is refused before anything is asked of it.
  for (const hash of ['#src=http://example.com/x.psr', '#src=//example.com/x.psr']) {
    await page.evaluate(value => {
      location.hash = value;
    }, hash);
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.$eval('#message', m => m.textContent), /не с этого сайта/);
    assert.equal((await h.view_state(page)).lines, 100);
  }

  // Reload reads the file again and keeps the top line, clamped to the new length.
  await writeFile(path.join(docs, 'changing.txt'), numbered(100));
  await open_doc(page, 'changing.txt');
  await keys(page, ['PageDown', 'PageDown']);
  await writeFile(path.join(docs, 'changing.txt'), numbered(60, 'new'));
  await keys(page, ['Control+KeyR']);
  await page.waitForFunction(() => window.pisarel.lines === 60);
  await h.settle(page);
  assert.equal((await h.view_state(page)).top, 40);
  await writeFile(path.join(docs, 'changing.txt'), numbered(10));
  await keys(page, ['Control+KeyR']);
  await page.waitForFunction(() => window.pisarel.lines === 10);
  await h.settle(page);
  assert.equal((await h.view_state(page)).top, 10);
  await assert_view_is_native(page, 'changing.txt', 'after reload');
  await close_checked(page);
});

// What the converter says of a document: the lines it leaves out, and its kind.
function converter_says(name) {
  const { stderr } = spawnSync(h.CONVERT, ['--to', 'txt', '-o', '-', path.join(docs, name)], {
    encoding: 'utf8',
  });
  const not_shown = /: ([0-9]+) lines? of the file (?:is|are) not shown/.exec(stderr);
  const control = /: does not look like a text document \(([0-9]+) % control bytes\)/.exec(stderr);
  return {
    not_shown: not_shown ? Number(not_shown[1]) : 0,
    control: control ? Number(control[1]) : null,
    utf8: stderr.includes(': looks like UTF-8 text, not CP866'),
  };
}

test("bad documents give the window's view or a clear message", async () => {
  const cases = [
    { doc: 'empty.psr', lines: 0 },
    { doc: 'nolf.psr', lines: 0 },
    { doc: 'nul.psr', lines: 0 },
    { doc: 'binary.psr', lines: null },
    { doc: 'utf8.txt', lines: 1 },
    { doc: 'missing.psr', lines: 0, message: /не открылся/ },
  ];
  // The page says what the converter says, in its own words: the bar's notice the count of the
  // lines not shown, the message line a file that is not text, or is UTF-8.
  for (const c of cases) {
    if (c.message) continue;
    const said = converter_says(c.doc);
    c.notice = said.not_shown ? `Не показано строк файла: ${said.not_shown}` : null;
    if (said.control !== null)
      c.said = `Файл «${c.doc}» не похож на текстовый документ (${said.control} % управляющих байтов); показан как есть.`;
    else if (said.utf8)
      c.said = `Файл «${c.doc}» похож на текст в UTF-8, а не в CP866: русские буквы показаны неверно.`;
    else c.said = '';
  }
  assert.deepEqual(
    cases.map(c => [c.doc, Boolean(c.notice), Boolean(c.said)]),
    [
      ['empty.psr', false, false],
      ['nolf.psr', true, false],
      ['nul.psr', true, true],
      ['binary.psr', true, true],
      ['utf8.txt', false, true],
      ['missing.psr', false, false],
    ],
  );
  for (const c of cases) {
    const page = await viewer({ width: 640, height: 400 });
    await page.evaluate(hash => {
      location.hash = hash;
    }, `#src=docs/${c.doc}`);
    await page.waitForFunction(() => window.pisarel.load_result !== undefined);
    await h.settle(page);
    const state = await h.view_state(page);
    if (c.lines !== null) assert.equal(state.lines, c.lines, c.doc);
    await assert_view_is_native(page, c.doc, c.doc);
    const message = await page.$eval('#message', m => (m.hidden ? '' : m.textContent));
    if (c.message) assert.match(message, c.message, c.doc);
    else assert.equal(message, c.said, c.doc);
    const notice = await page.$eval('#notice', n => (n.hidden ? null : n.firstChild.textContent));
    assert.equal(notice, c.notice ?? null, c.doc);
    const opened = pages.find(each => each.page === page);
    if (c.doc === 'missing.psr')
      // the site's answer to a name it does not have
      opened.record.errors = opened.record.errors.filter(e => !/404/.test(e));
    await close_checked(page);
  }
});

test("the bar's notice offers the file's own lines, and the choice holds until another opens", async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'dropped.txt');
  const bar = () =>
    page.evaluate(() => ({
      lines: window.pisarel.lines,
      notice: document.getElementById('notice').hidden
        ? null
        : document.getElementById('notice-text').textContent,
      choice: document.getElementById('whole-lines').textContent,
    }));
  const viewer_lines = {
    lines: 2,
    notice: 'Не показано строк файла: 2',
    choice: 'Показать строки целиком',
  };
  assert.deepEqual(await bar(), viewer_lines);
  await assert_view_is_native(page, 'dropped.txt', "the viewer's lines");
  const whole = {
    lines: 3,
    notice: 'Строки файла показаны целиком',
    choice: 'Показать как обычно',
  };
  const cases = [
    { by: 'button', expected: whole },
    { by: 'button', expected: viewer_lines },
    { by: 'key', expected: whole },
  ];
  for (const { by, expected } of cases) {
    if (by === 'key') await keys(page, ['Control+Shift+KeyL']);
    else await page.click('#whole-lines');
    await page.waitForFunction(
      n => window.pisarel.lines === n && !window.pisarel.loading,
      {},
      expected.lines,
    );
    await h.settle(page);
    assert.deepEqual(await bar(), expected);
  }
  // Another document, or the same opened anew, is read as the viewer reads it.
  await open_doc(page, 'hundred.txt');
  assert.equal((await bar()).notice, null);
  await open_doc(page, 'dropped.txt');
  assert.deepEqual(await bar(), viewer_lines);
  await close_checked(page);
});

test('the sample and the plain text example are in the site, for #src', async () => {
  const page = await viewer({ width: 640, height: 400 });
  for (const name of ['sample.psr', 'sample.txt']) {
    await page.evaluate(hash => {
      location.hash = hash;
    }, `#src=${name}`);
    await page.waitForFunction(
      n => window.pisarel.source?.name === n && !window.pisarel.loading && window.pisarel.lines > 0,
      {},
      name,
    );
    assert.equal(await page.$eval('#message', m => m.hidden), true, name);
  }
  await close_checked(page);
});

test('a large load shows its progress after half a second, and Esc keeps the lines read', async () => {
  const page = await viewer({ width: 640, height: 400 });
  const asked = await page.evaluate(() => {
    location.hash = '#src=slow/large.txt';
    return performance.now();
  });
  await page.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.share >= 1);
  const shown = await page.evaluate(() => performance.now());
  assert.ok(shown - asked >= 500, 'no band before half a second');
  // The page answers while it loads: the find box opens and closes.
  await page.click('#find-open');
  assert.equal(await page.$eval('#find', f => f.hidden), false);
  await page.click('#find-close');
  // The band is the window's: "Загрузка: N %" and the rule, in the bottom 19 rows.
  const pixels = await h.canvas_pixels(page);
  const share = pixels.share;
  assert.ok(share > 0 && share < 100, `share ${share}`);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.pisarel.loading);
  await h.settle(page);
  const state = await h.view_state(page);
  assert.ok(state.lines > 0 && state.lines < 2500000, `${state.lines} lines kept`);
  assert.equal(await page.evaluate(() => window.pisarel.load_result), 2); // stopped
  // The lines kept are the file's first lines.
  const last = await page.evaluate(async n => {
    const face = await import('./face.js');
    return face.text_of(window.pisarel.face, n - 1, 0, n - 1, -1);
  }, state.lines);
  assert.equal(last, `a line of a large document, ${state.lines - 1}`);
  const band_rows = {
    width: pixels.width,
    height: 19,
    grey: pixels.grey.subarray((pixels.height - 19) * pixels.width),
  };
  const band = await band_picture(share);
  assert.equal(h.first_difference(band_rows, band), null, 'the band');
  // Read whole, every line is there (in the threaded module workers bring in the memory of the
  // blocks ahead of the loader meanwhile).
  await open_doc(page, 'large.txt');
  const whole = await page.evaluate(async () => {
    const face = await import('./face.js');
    const app = window.pisarel;
    const picked = [];
    for (let line = 0; line < app.lines; line += 99991) picked.push(line);
    picked.push(app.lines - 1);
    return {
      lines: app.lines,
      result: app.load_result,
      helpers: app.face.load_helpers,
      texts: picked.map(line => [line, face.text_of(app.face, line, 0, line, -1)]),
    };
  });
  assert.deepEqual([whole.lines, whole.result], [2500000, 0]);
  if (h.ISOLATED) assert.ok(whole.helpers > 0, 'the load had workers to bring its memory in');
  for (const [line, text] of whole.texts) assert.equal(text, `a line of a large document, ${line}`);
  await close_checked(page);
  // Opened with the page, before the threaded module's workers may have started: the load
  // goes on without them, or with them once all have started, and never waits for one.
  const early = await viewer({ width: 640, height: 400, hash: '#src=docs/large.txt' });
  await early.waitForFunction(
    () => window.pisarel.source && !window.pisarel.loading && window.pisarel.lines > 0,
  );
  assert.deepEqual(
    await early.evaluate(() => [window.pisarel.lines, window.pisarel.load_result]),
    [2500000, 0],
  );
  await close_checked(early);
});

// Files dropped on the page one after another, in one turn of the page.
async function drop_files(page, files) {
  await page.evaluate(
    list => {
      for (const [name, bytes] of list) {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(bytes)], name));
        document
          .getElementById('viewport')
          .dispatchEvent(
            new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }),
          );
      }
    },
    files.map(([name, bytes]) => [name, [...bytes]]),
  );
}

test('one load at a time: of opens close together only the latest is shown, whole', async () => {
  const page = await viewer({ width: 640, height: 400 });
  const latest = numbered(60, 'latest');
  const cases = [
    {
      label: 'two drops during a large load',
      during: 'slow/large.txt',
      drops: [
        ['first.txt', numbered(3000, 'first')],
        ['latest.txt', latest],
      ],
    },
    {
      label: 'three drops in one turn',
      during: null,
      drops: [
        ['a.txt', numbered(5000, 'a')],
        ['b.txt', numbered(7000, 'b')],
        ['latest.txt', latest],
      ],
    },
    {
      label: 'a drop and then #src',
      during: null,
      drops: [['a.txt', numbered(5000, 'a')]],
      then: 'hundred.txt',
    },
  ];
  for (const c of cases) {
    await open_doc(page, 'empty.psr');
    if (c.during) {
      await page.evaluate(hash => {
        location.hash = hash;
      }, `#src=${c.during}`);
      await page.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.read > 0);
    }
    await drop_files(page, c.drops);
    if (c.then)
      await page.evaluate(hash => {
        location.hash = hash;
      }, `#src=docs/${c.then}`);
    const name = c.then || 'latest.txt';
    await page.waitForFunction(
      n =>
        !window.pisarel.loading &&
        window.pisarel.load_result === 0 &&
        document.getElementById('name').textContent === n,
      {},
      name,
    );
    await h.settle(page);
    const bytes = c.then ? FILES[c.then] : latest;
    const expected = bytes.toString('latin1').split('\n').slice(0, -1);
    const shown = await page.evaluate(async () => {
      const face = await import('./face.js');
      const app = window.pisarel;
      return {
        lines: app.lines,
        title: document.title,
        text: app.lines ? face.text_of(app.face, 0, 0, app.lines - 1, -1).split('\n') : [],
      };
    });
    assert.equal(shown.lines, expected.length, c.label);
    assert.deepEqual(shown.text, expected, c.label);
    assert.match(shown.title, new RegExp(`^${name.replace('.', '\\.')} `), c.label);
    await page.evaluate(() => {
      location.hash = '';
    });
  }
  await close_checked(page);
});

// The count of a large document goes on in slices, the view drawn between them (the match
// found is brought into view, and its marks are looked for on the screen).
test('a count over a large document is whole, though the view is drawn while it counts', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'large.txt');
  const cases = [
    { text: 'DOCUMENT, 2499990', line: 2499990, status: '1 из 1' },
    { text: ', 249999', line: 249999, status: '1 из 11' }, // 249999, 2499990 ... 2499999
  ];
  await keys(page, ['Control+KeyF']);
  for (const c of cases) {
    await page.evaluate(() => document.getElementById('find-text').blur());
    await keys(page, ['Home']);
    await page.$eval(
      '#find-text',
      (input, text) => {
        input.value = text;
        input.dispatchEvent(new Event('input'));
        input.focus();
      },
      c.text,
    );
    await keys(page, ['Enter']);
    await page.waitForFunction(() => window.pisarel.find.count, { timeout: 60000 });
    await h.settle(page);
    const shown = await page.evaluate(() => [
      window.pisarel.find.current.line,
      window.pisarel.top,
      document.getElementById('find-status').value,
    ]);
    assert.deepEqual(shown, [c.line, c.line, c.status], c.text);
  }
  await close_checked(page);
});

test('the first screen of a large document shows while the rest loads', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await page.evaluate(() => {
    location.hash = '#src=slow/large.txt';
  });
  await page.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.shown);
  const pixels = await h.canvas_pixels(page);
  const still_loading = await page.evaluate(() => window.pisarel.loading !== null);
  assert.ok(still_loading, 'drawn before the end');
  // The lines are the window's; the bottom band holds the status or the load's progress.
  const expected = await h.native_picture(path.join(docs, 'large.txt'), ['view', 640, 400, 0]);
  const rows = 400 - 19;
  const lines_of = picture => ({
    width: picture.width,
    height: rows,
    grey: picture.grey.subarray(0, rows * picture.width),
  });
  assert.equal(h.first_difference(lines_of(pixels), lines_of(expected)), null);
  await page.keyboard.press('Escape');
  await h.settle(page);
  await close_checked(page);
});

// The band as the software raster draws it.
async function band_picture(share) {
  const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-band-'));
  const out = path.join(folder, 'band.pgm');
  execFileSync(h.VIEW_PICTURE, [h.FONTS, '-', 'band', 640, share, out]);
  const picture = h.read_pgm(await readFile(out));
  await rm(folder, { recursive: true });
  return picture;
}

test("printing gives the window's pages with their footers, as a PDF", async () => {
  const cases = [
    { paper: null, size: /Page size:\s+59[45]\.\d+ x 841\.\d+ pts \(A4\)/ }, // A4, 15 mm
    { paper: 'letter', margins: 25, size: /Page size:\s+612(\.\d+)? x 792(\.\d+)? pts \(letter\)/ },
  ];
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'hundred.txt');
  for (const c of cases) {
    if (c.paper) {
      // the page setup dialog: paper and margins
      await keys(page, ['Control+Shift+KeyP']); // the page setup's key
      await page.select('#paper', c.paper);
      for (const side of ['left', 'top', 'right', 'bottom'])
        await page.$eval(
          `#margin-${side}`,
          (input, mm) => {
            input.value = String(mm);
          },
          c.margins,
        );
      await page.click('#setup button[value="ok"]');
      await page.waitForFunction(
        (paper, mm) =>
          window.pisarel.setup.paper === paper && window.pisarel.setup.margins.left === mm * 100,
        {},
        c.paper,
        c.margins,
      );
    }
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    const layout = await page.evaluate(() => {
      const canvases = [...document.querySelectorAll('#print-pages canvas')];
      return {
        pages: canvases.length,
        width: canvases[0].width,
        height: canvases[0].height,
        left: canvases[0].style.left,
      };
    });
    const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-pdf-'));
    const pdf = path.join(folder, 'print.pdf');
    await page.pdf({ path: pdf, preferCSSPageSize: true });
    const info = execFileSync('pdfinfo', [pdf]).toString();
    const lines_per_page = await page.evaluate(async () => {
      const face = await import('./face.js');
      const app = window.pisarel;
      return face.print_layout(app.face, app.setup.paper, app.setup.margins).lines_per_page;
    });
    assert.equal(lines_per_page, Math.floor(layout.height / 19) - 1);
    assert.equal(layout.pages, Math.ceil(100 / lines_per_page));
    assert.match(info, new RegExp(`Pages:\\s+${layout.pages}\\n`));
    assert.match(info, c.size);
    // The page bitmaps in the PDF are the native pages, footers and all.
    execFileSync('pdfimages', ['-png', pdf, path.join(folder, 'image')]);
    for (let k = 1; k <= layout.pages; k++) {
      const png = path.join(folder, `image-${String(k - 1).padStart(3, '0')}.png`);
      const actual = await h.read_png_grey(png);
      const expected = await h.native_picture(path.join(docs, 'hundred.txt'), [
        'page',
        layout.width,
        layout.height,
        lines_per_page,
        k,
      ]);
      assert.equal(h.first_difference(actual, expected), null, `${c.paper || 'a4'} page ${k}`);
      // The text under the picture: the saved PDF gives the page's lines.
      const text = execFileSync('pdftotext', ['-f', String(k), '-l', String(k), pdf, '-'])
        .toString()
        .split('\n')
        .map(line => line.trim())
        .filter(Boolean);
      const first = (k - 1) * lines_per_page;
      const expected_text = Array.from(
        { length: Math.min(100, first + lines_per_page) - first },
        (_, n) => `line ${first + n}`,
      );
      assert.deepEqual(text, expected_text, `${c.paper || 'a4'} page ${k}: its text`);
    }
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    assert.equal(await page.$$eval('#print-pages canvas', list => list.length), 0);
    await rm(folder, { recursive: true });
  }
  await close_checked(page);
});

test('the page setup says which lines the page cuts, and landscape or fit-width keeps them', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'wide.psr');
  // The cells of wide.psr's lines, as the print model counts them (no spaces at their ends).
  const widths = [
    ...Array.from({ length: 60 }, (_, k) => (k === 40 ? 200 : 50 + ((k * 37) % 150))),
    8 + 180,
  ];
  // The cells a printed page holds, upright and turned: its bitmap's width over a cell's.
  const columns = await page.evaluate(async () => {
    const face = await import('./face.js');
    const app = window.pisarel;
    const width = landscape =>
      face.print_layout(app.face, app.setup.paper, app.setup.margins, { landscape }).width;
    return { upright: Math.floor(width(false) / 8), turned: Math.floor(width(true) / 8) };
  });
  const cases = [
    { landscape: false, fit_width: false, columns: columns.upright },
    { landscape: true, fit_width: false, columns: columns.turned },
    { landscape: false, fit_width: true, columns: columns.upright },
  ];
  for (const c of cases) {
    await keys(page, ['Control+Shift+KeyP']);
    for (const id of ['landscape', 'fit-width']) {
      await page.$eval(
        `#${id}`,
        (box, on) => {
          if (box.checked !== on) box.click();
        },
        id === 'landscape' ? c.landscape : c.fit_width,
      );
    }
    const note = await page.$eval('#setup-cut', n => (n.hidden ? '' : n.textContent));
    const cut = widths.filter(w => w > c.columns).length;
    const label = JSON.stringify(c);
    if (c.fit_width) assert.match(note, /ни одна не обрезается/, label);
    else
      assert.ok(
        note.startsWith(
          `Строк шире страницы: ${cut} (самая длинная — 200 зн., на странице помещается ${c.columns})`,
        ),
        `${label}: ${note}`,
      );
    if (!c.landscape && !c.fit_width)
      assert.equal(/Альбомная ориентация или/.test(note), columns.turned >= 200, label);
    await page.click('#setup button[value="ok"]');
    await h.settle(page);
    // The printed pages: turned, or widened to the widest line, each the native page.
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    const layout = await page.evaluate(() => {
      const canvases = [...document.querySelectorAll('#print-pages canvas')];
      return { pages: canvases.length, width: canvases[0].width, height: canvases[0].height };
    });
    const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-pdf-'));
    const pdf = path.join(folder, 'print.pdf');
    await page.pdf({ path: pdf, preferCSSPageSize: true });
    const info = execFileSync('pdfinfo', [pdf]).toString();
    assert.match(
      info,
      c.landscape
        ? /Page size:\s+841\.\d+ x 59[45]\.\d+ pts/
        : /Page size:\s+59[45]\.\d+ x 841\.\d+ pts/,
      label,
    );
    if (c.fit_width) assert.equal(layout.width, 200 * 8, label);
    execFileSync('pdfimages', ['-f', '1', '-l', '1', '-png', pdf, path.join(folder, 'image')]);
    const actual = await h.read_png_grey(path.join(folder, 'image-000.png'));
    const lines_per_page = Math.floor(layout.height / 19) - 1;
    const expected = await h.native_picture(path.join(docs, 'wide.psr'), [
      'page',
      layout.width,
      layout.height,
      lines_per_page,
      1,
    ]);
    assert.equal(h.first_difference(actual, expected), null, `${label} page 1`);
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    await rm(folder, { recursive: true });
  }
  await close_checked(page);
});

test("the browser's Letter pages are the converter's", async () => {
  const page = await viewer({ width: 640, height: 400 });
  // The page setup's papers and margins are the module's virtual printer's.
  assert.deepEqual(
    await page.evaluate(() => ({
      papers: [...document.querySelectorAll('#paper option')].map(o => [o.value, o.text]),
      margins: [...document.querySelectorAll('#setup input[type=number]')].map(i => [
        i.min,
        i.value,
      ]),
      legend: document.querySelector('#setup legend').textContent,
    })),
    {
      papers: [
        ['a4', 'A4'],
        ['letter', 'Letter'],
      ],
      margins: Array(4).fill(['10', '15']),
      legend: 'Поля, мм (не меньше 10)',
    },
  );
  await open_doc(page, 'hundred.txt');
  await keys(page, ['Control+Shift+KeyP']); // the page setup's key
  await page.select('#paper', 'letter');
  await page.click('#setup button[value="ok"]');
  await page.waitForFunction(() => window.pisarel.setup.paper === 'letter');
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  const printed = await page.evaluate(() =>
    [...document.querySelectorAll('#print-pages canvas')].map(canvas => {
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const grey = [];
      for (let k = 0; k < pixels.length; k += 4) grey.push(pixels[k]);
      return { width: canvas.width, height: canvas.height, grey };
    }),
  );
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-letter-'));
  execFileSync(h.CONVERT, [
    '-q',
    '--to',
    'png',
    '--paper',
    'letter',
    '--dpi',
    '600',
    path.join(docs, 'hundred.txt'),
    '-o',
    path.join(folder, 'page.png'),
  ]);
  assert.equal(printed.length, 3); // 100 lines at 47 a page
  for (const [k, canvas] of printed.entries()) {
    assert.deepEqual([canvas.width, canvas.height], [677, 927]);
    const png = path.join(folder, `page-${String(k + 1).padStart(4, '0')}.png`);
    const converted = await h.read_png_grey(png);
    const actual = { ...canvas, grey: Uint8Array.from(canvas.grey) };
    assert.equal(h.first_difference(actual, converted), null, `page ${k + 1}`);
  }
  await rm(folder, { recursive: true });
  await close_checked(page);
});

// The bottom margin moved a tenth of a millimetre at a time gives page heights of every
// remainder by 19: on each, no line of full blocks reaches into the footer's band, and the
// page's last line ends just above it.
test("no printed line reaches the footer's band, at any page height", async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'blocks.txt');
  const pages = await page.evaluate(async () => {
    const face = await import('./face.js');
    const app = window.pisarel;
    const seen = new Map();
    for (let bottom = 1000; bottom < 3000 && seen.size < 19; bottom += 10) {
      const margins = { left: 1500, top: 1500, right: 1500, bottom };
      const layout = face.print_layout(app.face, 'a4', margins);
      if (seen.has(layout.height % 19)) continue;
      const image = face.draw_print_page(app.face, layout, 0);
      const ink = (x, y) => image.data[4 * (y * layout.width + x)] === 0;
      let band_ink = 0;
      for (let y = layout.height - 19; y < layout.height; y++)
        for (let x = 0; x < 80; x++) band_ink += ink(x, y);
      seen.set(layout.height % 19, {
        height: layout.height,
        lines: layout.lines_per_page,
        band_ink,
        last_row_inked: ink(0, layout.lines_per_page * 19 - 1),
      });
    }
    return [...seen.values()];
  });
  assert.equal(pages.length, 19);
  for (const p of pages) {
    assert.equal(p.band_ink, 0, `page height ${p.height}`);
    assert.ok(p.last_row_inked, `page height ${p.height}: the last line above the band`);
    assert.equal(p.lines, Math.floor(p.height / 19) - 1, `page height ${p.height}`);
  }
  await close_checked(page);
});

test('the moves of the table every front end takes', async () => {
  const page = await viewer({ width: 640, height: 400 });
  const keys_of = {
    line_up: 'ArrowUp',
    line_down: 'ArrowDown',
    page_up: 'PageUp',
    page_down: 'PageDown',
    top: 'Home',
    bottom: 'End',
  };
  let lines = -1;
  for (const c of await h.read_scroll_cases()) {
    const label = `${c.height} px, ${c.lines} lines, top ${c.top}, ${c.move}`;
    await h.set_view_size(page, 640, c.height);
    if (c.lines !== lines) {
      await open_doc(page, `lines-${c.lines}.txt`);
      lines = c.lines;
    }
    assert.equal((await h.view_state(page)).height, c.height, label);
    await page.evaluate(async top => {
      const view = await import('./view.js');
      view.scroll_to(window.pisarel, top);
    }, c.top);
    await h.settle(page);
    assert.equal((await h.view_state(page)).top, c.top, label);
    if (c.move.startsWith('wheel_')) {
      const box = await page.$eval('#viewport', v => {
        const b = v.getBoundingClientRect();
        return [b.left + 100, b.top + 20];
      });
      await page.mouse.move(...box);
      await page.mouse.wheel({ deltaY: c.move === 'wheel_up' ? -100 : 100 });
      await h.settle(page);
    } else {
      await keys(page, [keys_of[c.move]]);
    }
    assert.equal((await h.view_state(page)).top, c.expected, label);
  }
  await close_checked(page);
});

test('the site works offline once visited, isolated by its service worker', async () => {
  const opened = await h.open_viewer(browser, server, {
    width: 640,
    height: 400,
    service_worker: true,
  });
  pages.push(opened);
  const page = opened.page;
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  // Controlled by the service worker, the page is isolated whatever the server sends, and
  // takes the threaded module.
  await page.waitForFunction(() => window.pisarel && window.pisarel.view.width > 0);
  assert.deepEqual(
    await page.evaluate(() => [self.crossOriginIsolated, window.pisarel.face.threads]),
    [true, true],
  );
  await page.setOfflineMode(true);
  await page.reload();
  await page.waitForFunction(() => window.pisarel && window.pisarel.view.width > 0);
  await h.settle(page);
  await assert_view_is_native(page, 'empty.psr', 'offline, no document');
  await page.setOfflineMode(false);
  // Offline the manifest's icon and the like may fail; only the site's own files were asked.
  opened.record.errors = opened.record.errors.filter(e => !/ERR_INTERNET_DISCONNECTED/.test(e));
  await close_checked(page);
});
