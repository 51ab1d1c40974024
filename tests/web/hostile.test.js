// The viewer where things go wrong around it: a new build of the site served over the one a
// visitor has, a file changed on disk under a reload, an address that is not a URL's, memory
// taken up to the last byte, long work over a large document, and a find asked for while a
// document loads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile, rm, mkdtemp, cp, readdir, utimes, unlink } from 'node:fs/promises';
import { createHash } from 'node:crypto';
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

const FILES = {
  'hundred.txt': numbered(100),
  'million.txt': numbered(1000000, 'x'),
  'large.txt': numbered(2500000, 'a line of a large document,'),
  '100%.psr': numbered(7, 'per cent'),
  'ф.txt': numbered(3, 'ef'),
  'pages.txt': numbered(9400, 'printed'), // about 200 pages
};

before(async () => {
  docs = await h.make_docs_folder(FILES);
  server = await h.start_server(docs);
  browser = await h.start_browser();
});

after(async () => {
  await browser.close();
  await server.close();
  await rm(docs, { recursive: true });
});

// Every page: only the site's own files asked for, nothing in the console but what a test
// expects.
async function viewer(options, on = server) {
  const opened = await h.open_viewer(browser, on, options);
  opened.origin = on.origin;
  pages.push(opened);
  return opened.page;
}

async function close_checked(page, expected_errors = null) {
  const opened = pages.find(each => each.page === page);
  await page.close();
  const errors = expected_errors
    ? opened.record.errors.filter(e => !expected_errors.test(e))
    : opened.record.errors;
  assert.deepEqual(errors, [], 'console errors');
  const foreign = opened.record.requests.filter(url => !url.startsWith(`${opened.origin}/`));
  assert.deepEqual(foreign, [], 'requests to another origin');
}

const message = page => page.$eval('#message', m => (m.hidden ? '' : m.textContent));

async function open_doc(page, name, folder = 'docs') {
  await page.evaluate(hash => {
    location.hash = hash;
  }, `#src=${folder}/${name}`);
  await page.waitForFunction(
    n => window.pisarel.source && window.pisarel.source.name === n && !window.pisarel.loading,
    {},
    name,
  );
  await h.settle(page);
}

async function assert_native(page, file, label) {
  const difference = await h.view_difference(page, path.join(docs, file));
  assert.equal(difference, null, `${label}: ${difference}`);
}

// ---- a site that updates whole

const build_of = async folder =>
  /name="pisarel-build" content="([0-9a-f]+)"/.exec(
    await readFile(path.join(folder, 'index.html'), 'utf8'),
  )[1];

// A second build of the site: the built one with another build id in every file that carries
// it, the page, its scripts, the service worker and both modules.
async function second_build(into) {
  await cp(h.SITE, into, { recursive: true });
  const first = await build_of(h.SITE);
  const second = first.replace(/./g, c => ((parseInt(c, 16) + 1) % 16).toString(16));
  for (const name of await readdir(into)) {
    const file = path.join(into, name);
    const bytes = await readFile(file);
    const text = bytes.toString('latin1');
    if (text.includes(first))
      await writeFile(file, Buffer.from(text.replaceAll(first, second), 'latin1'));
  }
  return second;
}

// As deployed by copying: the modules, built seldom, have old dates; the page's files are new.
// The server says nothing of caching, as a plain static server does, so the browser guesses
// how long each file stays fresh from its age.
const YEAR_MS = 365 * 24 * 3600 * 1000;
function deployed_dates(name) {
  const age = /^pisarel_face/.test(path.basename(name)) ? YEAR_MS : 60 * 1000;
  return { 'Last-Modified': new Date(Date.now() - age).toUTCString() };
}

test('the site updates whole: a second build served over the first, files of different ages', async () => {
  const folders = await mkdtemp(path.join(tmpdir(), 'pisarel-builds-'));
  const first = await build_of(h.SITE);
  const second = await second_build(path.join(folders, 'second'));
  let site = h.SITE;
  const plain = await h.start_server(docs, {
    isolated: false,
    site: () => site,
    caching: deployed_dates,
  });
  const page = await viewer({ service_worker: true }, plain);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await page.waitForFunction(() => window.pisarel && window.pisarel.view.width > 0);
  const builds = () =>
    page.evaluate(() => ({
      module: window.pisarel.face.build,
      page: document.querySelector('meta[name="pisarel-build"]').content,
      threads: window.pisarel.face.threads,
    }));
  assert.deepEqual(await builds(), { module: first, page: first, threads: true });

  // The update: every file of the second build, the old modules' dates notwithstanding.
  site = path.join(folders, 'second');
  await page.reload();
  await page.waitForFunction(() => window.pisarel && window.pisarel.view.width > 0);
  assert.deepEqual(await builds(), { module: second, page: second, threads: true });
  await open_doc(page, 'hundred.txt');
  await assert_native(page, 'hundred.txt', 'the second build');

  // The second build's worker takes over with its own copy, whole, and the first's is gone.
  await page.waitForFunction(
    async b => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === `pisarel-viewer-${b}`;
    },
    { polling: 100 },
    second,
  );
  const kept = await page.evaluate(async () => {
    const [name] = await caches.keys();
    const cache = await caches.open(name);
    const texts = {};
    for (const file of ['index.html', 'update.js'])
      texts[file] = await (await cache.match(file)).text();
    return { name, count: (await cache.keys()).length, texts };
  });
  assert.equal(kept.name, `pisarel-viewer-${second}`);
  for (const [file, text] of Object.entries(kept.texts)) assert.ok(text.includes(second), file);

  // Offline it is the second build, whole.
  await page.setOfflineMode(true);
  await page.goto(`${plain.origin}/index.html`); // documents are never kept: none asked for
  await page.waitForFunction(() => window.pisarel && window.pisarel.view.width > 0);
  assert.deepEqual(await builds(), { module: second, page: second, threads: true });
  await page.setOfflineMode(false);
  await close_checked(page, /ERR_INTERNET_DISCONNECTED/);
  await plain.close();
  await rm(folders, { recursive: true });
});

test('a page refuses a module of another build and loads again once', async () => {
  const folders = await mkdtemp(path.join(tmpdir(), 'pisarel-builds-'));
  const old_site = path.join(folders, 'old');
  const mixed = path.join(folders, 'mixed');
  const old_build = await second_build(old_site);
  await cp(h.SITE, mixed, { recursive: true });
  for (const name of await readdir(old_site))
    if (name.startsWith('pisarel_face'))
      await cp(path.join(old_site, name), path.join(mixed, name));
  const cases = [
    // A server half way through an update: the second load finds the site whole.
    { mixed_loads: 1, works: true },
    // A server that keeps giving an old module: the page says so after its one more load.
    { mixed_loads: Infinity, works: false },
  ];
  for (const c of cases) {
    const loads = () => server_of_case.requests.filter(p => p === '/index.html').length;
    const server_of_case = await h.start_server(docs, {
      site: () => (loads() <= c.mixed_loads ? mixed : h.SITE),
    });
    const page = await browser.newPage();
    await page.setBypassServiceWorker(true);
    // The worker's own copy of the site would ask for the page too: none in this test.
    await page.evaluateOnNewDocument(() => {
      ServiceWorkerContainer.prototype.register = () => Promise.reject(new Error('no worker'));
    });
    const errors = [];
    page.on('pageerror', error => errors.push(String(error)));
    await page.goto(`${server_of_case.origin}/index.html`);
    if (c.works) {
      await page.waitForFunction(() => window.pisarel && window.pisarel.view.width > 0);
      assert.equal(await page.evaluate(() => window.pisarel.face.build), await build_of(h.SITE));
      assert.equal(await message(page), '');
    } else {
      await page.waitForFunction(() => !document.getElementById('message').hidden);
      assert.match(await message(page), /из разных его версий/);
      assert.equal(await page.evaluate(() => window.pisarel), undefined, 'no viewer started');
    }
    assert.equal(loads(), 2, `${c.mixed_loads}: the page loaded twice`);
    assert.notEqual(old_build, await build_of(h.SITE));
    assert.deepEqual(errors, []);
    await page.close();
    await server_of_case.close();
  }
  await rm(folders, { recursive: true });
});

// ---- #src= with a per cent sign

test('#src: a per cent sign decoded safely, the named file opened or the name said to be wrong', async () => {
  const cases = [
    { hash: '#src=docs/100%25.psr', name: '100%.psr', lines: 7 },
    { hash: '#src=docs/%D1%84.txt', name: 'ф.txt', lines: 3 },
    { hash: '#src=%', message: /записано неверно/ },
    { hash: '#src=docs/a%zz.psr', message: /записано неверно/ },
    { hash: '#src=docs/%FF.psr', message: /записано неверно/ },
  ];
  const page = await viewer({});
  await open_doc(page, 'hundred.txt');
  for (const c of cases) {
    await page.evaluate(hash => {
      location.hash = hash;
    }, c.hash);
    if (c.name) {
      await page.waitForFunction(
        n => window.pisarel.source.name === n && !window.pisarel.loading,
        {},
        c.name,
      );
      await h.settle(page);
      assert.equal((await h.view_state(page)).lines, c.lines, c.hash);
      assert.equal(await page.$eval('#name', n => n.textContent), c.name);
      assert.equal(await message(page), '', c.hash);
      await open_doc(page, 'hundred.txt');
    } else {
      await page.waitForFunction(() => !document.getElementById('message').hidden);
      assert.match(await message(page), c.message, c.hash);
      assert.equal((await h.view_state(page)).lines, 100, `${c.hash}: the document stays`);
    }
  }
  await close_checked(page);

  // A first visit at such an address still registers the service worker.
  const first = await viewer({ hash: '#src=%', service_worker: true });
  await first.evaluate(() => navigator.serviceWorker.ready);
  assert.ok(
    await first.evaluate(async () => Boolean(await navigator.serviceWorker.getRegistration())),
  );
  assert.match(await message(first), /записано неверно/);
  await close_checked(first);
});

// ---- reloading a changed file

// A real file handle for the page, in its origin's private file system: what the browser's
// file picker and the installed app's launch give. The file is written with text.
async function write_private_file(page, name, text) {
  await page.evaluate(
    async (n, t) => {
      const folder = await navigator.storage.getDirectory();
      const handle = await folder.getFileHandle(n, { create: true });
      const writable = await handle.createWritable();
      await writable.write(t);
      await writable.close();
    },
    name,
    text,
  );
}

// The file picker stands in for by the private file system's file of that name, and the
// installed app's launch queue is kept where the test can reach its consumer.
function stand_ins() {
  window.showOpenFilePicker = async () => {
    const folder = await navigator.storage.getDirectory();
    return [await folder.getFileHandle('picked.txt')];
  };
  // Where the browser has no launch queue in its test mode, one that only keeps the consumer.
  const queue = window.launchQueue || {};
  const set = queue.setConsumer ? queue.setConsumer.bind(queue) : () => {};
  queue.setConsumer = consumer => {
    window.launch_consumer = consumer;
    set(consumer);
  };
  if (!window.launchQueue) window.launchQueue = queue;
}

test('Ctrl+R reads a changed file again where it can, else keeps the document and says so', async () => {
  // The plain chooser's file: the browser refuses to read it once it has changed on disk.
  const plain = await viewer({ init: () => delete window.showOpenFilePicker });
  const file = path.join(docs, 'chosen.txt');
  await writeFile(file, numbered(100));
  const [chooser] = await Promise.all([plain.waitForFileChooser(), plain.click('#open')]);
  await chooser.accept([file]);
  await plain.waitForFunction(() => window.pisarel.lines === 100 && !window.pisarel.loading);
  await h.press(plain, ['PageDown']);
  await h.press(plain, ['Control+KeyR']); // unchanged: read again as it is
  assert.equal((await h.view_state(plain)).lines, 100);
  assert.equal(await message(plain), '');
  const later = new Date(Date.now() + 5000);
  await utimes(file, later, later); // touched, as an editor's save would
  const { top, lines } = await h.view_state(plain);
  await h.press(plain, ['Control+KeyR']);
  await plain.waitForFunction(() => !document.getElementById('message').hidden);
  await h.settle(plain);
  const after_reload = await h.view_state(plain);
  assert.deepEqual({ top: after_reload.top, lines: after_reload.lines }, { top, lines }, 'kept');
  assert.match(await message(plain), /не даёт прочитать его снова.*Ctrl\+O/);
  await assert_native(plain, 'chosen.txt', 'kept after the refused reload');
  await close_checked(plain);

  // The file picker's handle and the installed app's launched file: read again as they are.
  const picked = await viewer({ init: stand_ins });
  await write_private_file(picked, 'picked.txt', numbered(100).toString());
  await picked.click('#open');
  await picked.waitForFunction(() => window.pisarel.lines === 100 && !window.pisarel.loading);
  await write_private_file(picked, 'picked.txt', numbered(60, 'new').toString());
  await h.press(picked, ['Control+KeyR']);
  await picked.waitForFunction(() => window.pisarel.lines === 60 && !window.pisarel.loading);
  await writeFile(path.join(docs, 'picked.txt'), numbered(60, 'new'));
  await h.settle(picked);
  await assert_native(picked, 'picked.txt', 'the picked file read again');

  assert.equal(await picked.evaluate(() => typeof window.launch_consumer), 'function');
  await write_private_file(picked, 'launched.psr', numbered(30, 'launched').toString());
  await picked.evaluate(async () => {
    const folder = await navigator.storage.getDirectory();
    await window.launch_consumer({ files: [await folder.getFileHandle('launched.psr')] });
  });
  await picked.waitForFunction(
    () => window.pisarel.source.name === 'launched.psr' && window.pisarel.lines === 30,
  );
  await write_private_file(picked, 'launched.psr', numbered(12, 'changed').toString());
  await h.press(picked, ['Control+KeyR']);
  await picked.waitForFunction(() => window.pisarel.lines === 12 && !window.pisarel.loading);
  assert.equal(await message(picked), '');
  await close_checked(picked);

  // A document of the site that is gone, or a reload stopped: the document as it was.
  const site = await viewer({});
  await writeFile(path.join(docs, 'going.txt'), numbered(100));
  await open_doc(site, 'going.txt');
  await h.press(site, ['PageDown']);
  const before_reload = await h.view_state(site);
  await unlink(path.join(docs, 'going.txt'));
  await h.press(site, ['Control+KeyR']);
  await site.waitForFunction(() => !document.getElementById('message').hidden);
  const after_failure = await h.view_state(site);
  assert.deepEqual(
    [after_failure.top, after_failure.lines],
    [before_reload.top, before_reload.lines],
  );
  assert.match(await message(site), /не перечитался: показан прежний текст/);
  await writeFile(path.join(docs, 'going.txt'), numbered(100));
  await assert_native(site, 'going.txt', 'kept after the failed reload');

  await open_doc(site, 'large.txt', 'slow');
  await h.press(site, ['End']);
  const loaded = await h.view_state(site);
  await site.keyboard.down('Control');
  await site.keyboard.press('KeyR');
  await site.keyboard.up('Control');
  await site.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.share >= 1);
  await site.keyboard.press('Escape');
  await h.settle(site);
  const after_stop = await h.view_state(site);
  assert.deepEqual([after_stop.top, after_stop.lines], [loaded.top, loaded.lines], 'stopped: kept');
  assert.match(await message(site), /остановлено: показан прежний текст/);
  await close_checked(site, /404/);
});

// ---- memory to the last byte

async function hold_memory(page, mebibytes) {
  return page.evaluate(m => window.pisarel.face.m._web_test_hold_memory(m), mebibytes);
}
const release_memory = page =>
  page.evaluate(() => window.pisarel.face.m._web_test_release_memory());

// The text a copy puts on the clipboard, or null when it puts none.
function copied(page) {
  return page.evaluate(() => {
    const transfer = new DataTransfer();
    document.dispatchEvent(
      new ClipboardEvent('copy', { clipboardData: transfer, bubbles: true, cancelable: true }),
    );
    return transfer.types.includes('text/plain') ? transfer.getData('text/plain') : null;
  });
}

test('with every byte of memory taken, painting and copying say so and the view goes on', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'million.txt');
  assert.ok((await hold_memory(page, 4096)) > 0);
  // A larger view: the memory held back for it serves once, the next says it has none.
  await h.set_view_size(page, 1600, 1000);
  await assert_native(page, 'million.txt', 'larger, from the memory held back');
  assert.equal(await message(page), '');
  await hold_memory(page, 4096);
  await h.set_view_size(page, 2400, 1400);
  assert.match(await message(page), /Не хватает памяти для показа/);
  await h.press(page, ['PageDown']); // the keys go on working
  // A copy of all: nothing copied, and the reader told why.
  await h.press(page, ['Control+KeyA']);
  assert.equal(await copied(page), null);
  assert.match(await message(page), /Не хватает памяти для копирования/);
  await release_memory(page);
  await h.set_view_size(page, 640, 400);
  assert.equal(await message(page), '');
  await assert_native(page, 'million.txt', 'after the memory came back');
  const all = await copied(page);
  assert.equal(all.length, FILES['million.txt'].length - 1);

  // A load that runs out of memory keeps its lines, and the view shows them.
  const held = await hold_memory(page, 4096);
  await release_memory(page);
  await hold_memory(page, held - 48);
  await page.evaluate(() => {
    location.hash = '#src=docs/large.txt';
  });
  await page.waitForFunction(
    () => window.pisarel.source.name === 'large.txt' && !window.pisarel.loading,
  );
  await h.settle(page);
  assert.equal(await page.evaluate(() => window.pisarel.load_result), 3, 'out of memory');
  const lines = (await h.view_state(page)).lines;
  assert.ok(lines > 0 && lines < 2500000, `${lines} lines`);
  await h.press(page, ['PageDown']);
  await assert_native(page, 'large.txt', 'after the load ran out of memory');
  await h.set_view_size(page, 900, 600);
  await h.press(page, ['PageDown']);
  assert.equal(await page.evaluate(() => window.pisarel.face.m.HEAPU8.length > 0), true);
  await release_memory(page);
  await close_checked(page);
});

test('a copy of more than 64 MB of text is refused with a message', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await open_doc(page, 'large.txt');
  await h.press(page, ['Control+KeyA']);
  assert.equal(await copied(page), null);
  assert.match(await message(page), /больше 64 МБ/);
  await close_checked(page);
});

// ---- long work in slices

test('save as text of a large document runs in slices with the band and Esc', async () => {
  const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-save-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  // A download, as in a browser without a save picker.
  const page = await viewer({
    width: 640,
    height: 400,
    init: () => delete window.showSaveFilePicker,
  });
  await open_doc(page, 'large.txt');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyS');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.share >= 1);
  // The page answers meanwhile, and Esc stops it with nothing written.
  await page.click('#find-open');
  await page.click('#find-close');
  await page.keyboard.press('Escape');
  await h.settle(page);
  assert.match(await message(page), /остановлено: файл не записан/);
  await new Promise(resolve => setTimeout(resolve, 500));
  assert.deepEqual(await readdir(folder), []);
  await h.press(page, ['Control+KeyS']);
  const saved = path.join(folder, 'large.txt');
  for (let wait = 0; ; wait++) {
    try {
      assert.ok((await readFile(saved)).equals(FILES['large.txt']));
      break;
    } catch (error) {
      if (wait === 100) throw error;
      await new Promise(resolve => setTimeout(resolve, 100));
    }
  }
  // A document opened while a save runs stops the save, and its load is the page's from then
  // on: its band, and Esc stops it.
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyS');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.share >= 1);
  await page.evaluate(() => {
    location.hash = '#src=slow/large.txt';
  });
  await page.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.read > 1 << 20);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.pisarel.loading);
  assert.equal(await page.evaluate(() => window.pisarel.load_result), 2, 'the load stopped');
  await session.detach();
  await rm(folder, { recursive: true });
  await close_checked(page);

  // With the save picker (a file of the page's private file system stands in for the one the
  // reader names): each part written as it is made, a stop leaving the file as it was.
  const picked = await viewer({ width: 640, height: 400, init: save_picker });
  await write_private_file(picked, 'saved.txt', 'as it was\n');
  await open_doc(picked, 'large.txt');
  await picked.keyboard.down('Control');
  await picked.keyboard.press('KeyS');
  await picked.keyboard.up('Control');
  await picked.waitForFunction(() => window.pisarel.loading && window.pisarel.loading.share >= 1);
  await picked.keyboard.press('Escape');
  await picked.waitForFunction(() => !window.pisarel.loading);
  assert.match(await message(picked), /остановлено: файл не записан/);
  assert.equal(await read_private_file(picked, 'saved.txt'), 'as it was\n');
  await h.press(picked, ['Control+KeyS']);
  await picked.waitForFunction(() => window.closed_files === 1, { timeout: 60000 });
  assert.equal(await message(picked), '');
  const digest = await picked.evaluate(async () => {
    const folder = await navigator.storage.getDirectory();
    const file = await (await folder.getFileHandle('saved.txt')).getFile();
    const hash = await crypto.subtle.digest('SHA-256', await file.arrayBuffer());
    return [...new Uint8Array(hash)].map(b => b.toString(16).padStart(2, '0')).join('');
  });
  assert.equal(digest, createHash('sha256').update(FILES['large.txt']).digest('hex'), 'saved');
  const most = await picked.evaluate(() => window.largest_write);
  assert.ok(most > 0 && most < 4 << 20, `parts of at most 4 MB: ${most}`);
  await close_checked(picked);
});

// The save picker stands in for by the private file system's file saved.txt; its writes are
// measured, and the closes that put the written text in the file's place counted.
function save_picker() {
  window.largest_write = 0;
  window.closed_files = 0;
  window.showSaveFilePicker = async () => {
    const folder = await navigator.storage.getDirectory();
    const handle = await folder.getFileHandle('saved.txt', { create: true });
    const make = handle.createWritable.bind(handle);
    handle.createWritable = async () => {
      const writable = await make();
      return {
        write: async data => {
          window.largest_write = Math.max(window.largest_write, new Blob([data]).size);
          return writable.write(data);
        },
        close: async () => {
          await writable.close();
          window.closed_files++;
        },
        abort: () => writable.abort(),
      };
    };
    return handle;
  };
}

function read_private_file(page, name) {
  return page.evaluate(async n => {
    const folder = await navigator.storage.getDirectory();
    return (await (await folder.getFileHandle(n)).getFile()).text();
  }, name);
}

// The print command's pages as the browser's print is asked for them: window.print stands in
// by a count of the pages there then.
const control_p = async page => {
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyP');
  await page.keyboard.up('Control');
};

function count_printed() {
  window.printed = [];
  window.print = () => window.printed.push(document.querySelectorAll('#print-pages canvas').length);
}

test('printing makes its pages in slices with the band and Esc, and refuses more than it holds', async () => {
  const page = await viewer({ width: 640, height: 400, init: count_printed });
  await open_doc(page, 'pages.txt');
  const layout = await page.evaluate(async () => {
    const face = await import('./face.js');
    const app = window.pisarel;
    return face.print_layout(app.face, app.setup.paper, app.setup.margins);
  });
  const printed = () => page.evaluate(() => window.printed);
  const pages = () => page.$$eval('#print-pages canvas', list => list.length);
  // Each page made slower here, so that making them runs past the band's delay on any machine,
  // and the band's share noted as each is made.
  await page.evaluate(() => {
    const module = window.pisarel.face.m;
    module._web_draw_print_page(0); // its first call puts the module's own function in its place
    const draw = module._web_draw_print_page;
    window.shares = new Set();
    module._web_draw_print_page = page => {
      window.shares.add(window.pisarel.loading?.share);
      for (const until = performance.now() + 5; performance.now() < until;);
      return draw(page);
    };
  });
  // Stopped while the pages are made: the page answered meanwhile, and nothing is printed.
  await control_p(page);
  await page.waitForFunction(() => window.pisarel.loading && window.pisarel.printing);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.pisarel.printing);
  assert.deepEqual(await printed(), []);
  assert.equal(await pages(), 0);
  assert.match(await message(page), /Печать остановлена/);
  // Made to the end, with the band's progress once it has run half a second: printed whole.
  await page.evaluate(() => window.shares.clear());
  await control_p(page);
  await page.waitForFunction(() => !window.pisarel.printing);
  const shares = await page.evaluate(() => [...window.shares]);
  assert.deepEqual(await printed(), [layout.pages]);
  assert.equal(await pages(), 0, 'the pages go once printed');
  assert.equal(await message(page), '');
  assert.ok(
    shares.some(share => share >= 1 && share < 100),
    `the band's shares seen while the pages were made: ${shares}`,
  );
  await assert_native(page, 'pages.txt', 'after printing');
  // With the memory taken but for the view's picture: nothing printed, the reader told why,
  // the page not left busy. The memory held back goes to a larger view first, and a larger one
  // yet, which cannot be had, gives up its picture; of that, room for the first size is left.
  await hold_memory(page, 4096);
  await h.set_view_size(page, 1600, 1000);
  await hold_memory(page, 4096);
  await h.set_view_size(page, 2400, 1400);
  assert.match(await message(page), /Не хватает памяти для показа/);
  await hold_memory(page, (await hold_memory(page, 0)) + 5); // 6.4 MB were freed: 1.1 MB left
  await h.set_view_size(page, 640, 400);
  assert.equal(await message(page), '');
  await control_p(page);
  await page.waitForFunction(() => !window.pisarel.printing);
  assert.match(await message(page), /Не хватает памяти для печати/);
  assert.deepEqual(await printed(), [layout.pages]);
  assert.equal(await pages(), 0);
  assert.equal(await page.evaluate(() => window.pisarel.loading), null);
  await release_memory(page);
  await h.press(page, ['PageDown']);
  await assert_native(page, 'pages.txt', 'after the print that had no memory');

  // More pages than the pictures' memory holds: refused, by the print command and the
  // browser's own alike, with the most it prints.
  await open_doc(page, 'large.txt');
  await control_p(page);
  await page.waitForFunction(() => !document.getElementById('message').hidden);
  assert.match(await message(page), /В документе \d+ стр\., а браузер печатает не больше \d+ стр/);
  await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
  assert.equal(await pages(), 0);
  assert.deepEqual(await printed(), [layout.pages]);
  await close_checked(page);
});

// ---- find while a document loads

test('a find asked for during a load looks once the load has ended', async () => {
  const page = await viewer({ width: 640, height: 400 });
  await page.evaluate(() => {
    location.hash = '#src=slow/large.txt';
  });
  await page.waitForFunction(() => window.pisarel.loading);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyF');
  await page.keyboard.up('Control');
  await page.keyboard.type('a line of a large document, 2000000');
  await page.keyboard.press('Enter');
  assert.match(await page.$eval('#find-status', s => s.value), /после загрузки/);
  await page.waitForFunction(() => !window.pisarel.loading && window.pisarel.top === 2000000);
  // Found, and then counted: the first of the matches.
  await page.waitForFunction(() => /^1 из \d+$/.test(document.querySelector('#find-status').value));
  await close_checked(page);
});
