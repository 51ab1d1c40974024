// The browser viewer's figures, measured in headless Chromium by the page's own clock
// (performance.now) and printed in the benchmarks' table: figure, measured, floor, ratio,
// target, result.
//
//     node bench/web/figures.js SITE DATA RUNS NATIVE_FLOOR_PROGRAM FONTS
//
// The native floor is measured round by round with the page: before each round the floor
// program loads, repaints and finds three times in a process of its own, and each round's
// ratio is the page's figure over that round's floor; the table gives the medians' ratio and
// the spread of the rounds'.

import fs from 'node:fs';
import { readdir, readFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tests = path.join(here, '../../tests/web');

process.env.PISAREL_WEB_SITE = path.resolve(process.argv[2]);
const h = await import(path.join(tests, 'harness.js'));

const [data, runs_text, floor_program, fonts] = process.argv.slice(3);
const runs = Math.max(1, Number(runs_text));
const floors = [];
const native_round = () => {
  floors.push(JSON.parse(execFileSync(floor_program, [data, fonts, '3'], { encoding: 'utf8' })));
  return floors[floors.length - 1];
};
// The medians of the rounds' floors.
const floor_of = key => median(floors.map(f => f[key]));
const round_ratios = (values, key) => range(values.map((v, k) => v / floors[k][key]));

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};
const range = values => `${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)}`;

// The site as a server that isolates its pages serves it (as the site's service worker does
// after the first visit): the threaded module. The plain server's page, with the plain module,
// is measured beside it for the first load.
const server = await h.start_server(path.resolve(data), { isolated: true });
const plain_server = await h.start_server(path.resolve(data), { isolated: false });
const browser = await h.start_browser();
const figures = [];
const figure = (name, measured, floor_text, ratio, target, rounds = '-') =>
  figures.push({ name, measured, floor: floor_text, ratio, target, rounds });

// "переподготовка", the word near the end of the large document.
const FIND_WORD = [
  0xaf, 0xa5, 0xe0, 0xa5, 0xaf, 0xae, 0xa4, 0xa3, 0xae, 0xe2, 0xae, 0xa2, 0xaa, 0xa0,
];

// The open as the user sees it, by this program's clock: from the file given to the page's
// chooser (the user's action) to the end shown, and to the first screen shown. The floor is
// the fastest bare read the page has, the file's stream read to nowhere, from the same action
// in the same page. The page's changes are watched from before the action and reported the
// moment they happen (the chrome's attributes change with every paint).
const large_path = path.resolve(data, 'large.psr');

// Marks the page's changes by this program's clock: 'first' (the first screen of a load
// shown), 'end' (the load ended and shown) and whatever the bench's own page code marks. A
// change is marked at the first task after the one that drew it, when the page has let go and
// the browser may show the frame: a picture drawn in the middle of a long task is not seen
// until that task ends.
async function watch_page(page) {
  const marks = {};
  const arrived = {};
  const seen = what =>
    new Promise(resolve => {
      if (marks[what]) resolve();
      else arrived[what] = resolve;
    });
  await page.exposeFunction('bench_mark', what => {
    marks[what] = performance.now();
    if (arrived[what]) arrived[what]();
  });
  await page.evaluate(() => {
    const app = window.pisarel;
    const done = new Set();
    const once = what => {
      if (done.has(what)) return;
      done.add(what);
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.bench_mark(what);
      channel.port2.postMessage(0);
    };
    new MutationObserver(() => {
      if (app.loading && app.loading.shown) once('first');
      if (!app.loading && app.load_result === 0 && app.lines > 0) once('end');
    }).observe(document, { subtree: true, attributes: true, childList: true });
  });
  return { marks, seen };
}

async function outside_open(page) {
  const { marks, seen } = await watch_page(page);
  await page.evaluate(() => {
    const bare = document.createElement('input');
    bare.type = 'file';
    bare.id = 'bare-read';
    bare.hidden = true;
    bare.addEventListener('change', async () => {
      const reader = bare.files[0].stream().getReader();
      for (;;) if ((await reader.read()).done) break;
      window.bench_mark('read');
    });
    document.body.append(bare);
  });
  const bare = await page.$('#bare-read');
  let started = performance.now();
  await bare.uploadFile(large_path);
  await seen('read');
  const read = marks.read - started;
  const rss_before = await renderer_rss();
  const input = await page.$('#file');
  started = performance.now();
  await input.uploadFile(large_path);
  await seen('end');
  const open = marks.end - started;
  const first_screen = (marks.first || marks.end) - started;
  const inside = await page.evaluate(() => ({
    load: window.pisarel.load_ms,
    first_screen: window.pisarel.first_screen_ms,
    module: window.pisarel.face.m.HEAPU8.length,
  }));
  const rss_after = await renderer_rss();
  return { read, open, first_screen, inside, rss_growth: rss_growth(rss_before, rss_after) };
}

// The same from #src= (the address the user gives): the floor is the answer's stream read to
// nowhere from the same action.
async function outside_src(page) {
  const { marks, seen } = await watch_page(page);
  let started = performance.now();
  await page.evaluate(async () => {
    const reader = (await fetch('docs/large.psr', { cache: 'no-store' })).body.getReader();
    for (;;) if ((await reader.read()).done) break;
    window.bench_mark('read');
  });
  await seen('read');
  const read = marks.read - started;
  started = performance.now();
  await page.evaluate(() => {
    location.hash = '#src=docs/large.psr';
  });
  await seen('end');
  return { read, open: marks.end - started, first_screen: (marks.first || marks.end) - started };
}

// The first screen at the largest and the smallest screens the page is made for: 3840 × 2160
// at ratio 1 (the most lines and pixels a first screen has) and a phone's 360 × 640 at ratio 3.
const SCREENS = [
  { name: 'first-screen-4k', width: 3840, height: 2160, ratio: 1 },
  { name: 'first-screen-phone', width: 360, height: 640, ratio: 3 },
];
async function first_screen_at(screen) {
  const { page } = await h.open_viewer(browser, server, { width: 1024, height: 768 });
  await page.setViewport({
    width: screen.width,
    height: screen.height,
    deviceScaleFactor: screen.ratio,
  });
  await page.waitForFunction(() => !window.pisarel.paint_asked);
  const { marks, seen } = await watch_page(page);
  const input = await page.$('#file');
  const started = performance.now();
  await input.uploadFile(large_path);
  await seen('end');
  await page.close();
  return (marks.first || marks.end) - started;
}

// The search of a folder, round by round in one page: the page's bare read of the folder's files
// first, each way the page has (each file's stream read to nowhere one after another; the
// search's own read of pieces, several at once, on the page and by its reading worker), the
// fastest of them the round's floor; then the search of the same files for a word, by the
// page's own clock from the search's start to its end.
async function folder_round(page, word) {
  return page.evaluate(async text => {
    const app = window.pisarel;
    const { piece_reader, folder_pieces } = await import('./folder_files.js');
    const documents = app.folder.documents;
    const files = await Promise.all(documents.map(each => each.get()));
    let started = performance.now();
    for (const file of files) {
      const reader = file.stream().getReader();
      while (!(await reader.read()).done);
    }
    const stream = performance.now() - started;
    started = performance.now();
    const next = piece_reader(files);
    while (await next());
    const pieces = performance.now() - started;
    started = performance.now();
    const by_worker = await folder_pieces(documents);
    for (let piece; (piece = await by_worker.next());)
      if (piece.bytes) by_worker.scanned(piece.bytes.length);
    const worker = performance.now() - started;
    document.getElementById('folder-text').value = text;
    document.getElementById('folder-find').requestSubmit();
    while (app.folder.run) await new Promise(resolve => setTimeout(resolve, 20));
    const search = app.folder.search;
    const bytes = files.reduce((sum, file) => sum + file.size, 0);
    return {
      floor: Math.min(stream, pieces, worker),
      search: search.ms,
      scan: search.scan_ms,
      lines: search.lines,
      documents: documents.length,
      bytes,
    };
  }, word);
}

// The resident memory of each renderer process of the browser, by process id.
async function renderer_rss() {
  const processes = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=,args='], { encoding: 'utf8' })
    .split('\n')
    .map(line => /^\s*(\d+)\s+(\d+)\s+(\d+)\s+(.*)$/.exec(line))
    .filter(Boolean)
    .map(([, pid, ppid, rss, args]) => ({ pid: +pid, ppid: +ppid, rss: +rss * 1024, args }));
  const ours = new Set([browser.process().pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of processes)
      if (!ours.has(p.pid) && ours.has(p.ppid)) grew = ours.add(p.pid) !== null;
  }
  const rss = new Map();
  for (const p of processes)
    if (ours.has(p.pid) && p.args.includes('--type=renderer')) rss.set(p.pid, p.rss);
  return rss;
}

// The page's renderer is the one that grew most while the document loaded.
function rss_growth(before, after) {
  let most = 0;
  for (const [pid, bytes] of after) most = Math.max(most, bytes - (before.get(pid) || 0));
  return most;
}

try {
  const outside = { isolated: [], plain: [], src: [] };
  const screens = SCREENS.map(() => []);
  for (let run = 0; run < runs; run++) {
    for (const [kind, serving] of [
      ['isolated', server],
      ['plain', plain_server],
    ]) {
      const { page } = await h.open_viewer(browser, serving, { width: 1024, height: 768 });
      outside[kind].push(await outside_open(page));
      await page.close();
    }
    const { page } = await h.open_viewer(browser, server, { width: 1024, height: 768 });
    outside.src.push(await outside_src(page));
    await page.close();
    for (const [k, screen] of SCREENS.entries()) screens[k].push(await first_screen_at(screen));
  }
  const pick = (list, key) => list.map(one => one[key]);
  for (const kind of ['isolated', 'plain']) {
    const list = outside[kind];
    const opens = pick(list, 'open'),
      reads = pick(list, 'read');
    const name = kind === 'isolated' ? 'open' : 'open-plain';
    figure(
      name,
      `${median(opens).toFixed(1)} ms (page ${median(list.map(o => o.inside.load)).toFixed(1)})`,
      `stream read ${median(reads).toFixed(1)} ms`,
      median(opens) / median(reads),
      1.2,
      range(opens.map((o, k) => o / reads[k])),
    );
    const firsts = pick(list, 'first_screen');
    figure(
      kind === 'isolated' ? 'first-screen' : 'first-screen-plain',
      `${median(firsts).toFixed(1)} ms (${range(firsts)})`,
      '100 ms budget',
      median(firsts) / 100,
      1,
    );
  }
  for (const [k, screen] of SCREENS.entries())
    figure(
      screen.name,
      `${median(screens[k]).toFixed(1)} ms (${range(screens[k])})`,
      '100 ms budget',
      median(screens[k]) / 100,
      1,
    );
  const src_opens = pick(outside.src, 'open'),
    src_reads = pick(outside.src, 'read');
  figure(
    'open-src',
    `${median(src_opens).toFixed(1)} ms`,
    `fetch read ${median(src_reads).toFixed(1)} ms`,
    median(src_opens) / median(src_reads),
    1.2,
    range(src_opens.map((o, k) => o / src_reads[k])),
  );
  const grown = pick(outside.isolated, 'rss_growth'),
    module_bytes = outside.isolated.map(o => o.inside.module);
  figure(
    'memory-rss',
    `${(median(grown) / 1e6).toFixed(1)} MB RSS (module ${(median(module_bytes) / 1e6).toFixed(1)})`,
    `file ${(fs.statSync(large_path).size / 1e6).toFixed(1)} MB`,
    median(grown) / fs.statSync(large_path).size,
    0,
  );
  figures[figures.length - 1].peer = true;

  // Load, memory, find and repaint: the document fetched into memory first, then loaded from
  // there by the page's own loading path, as the native floor loads from memory; each run in a
  // fresh page, so every load is a first load, whose memory the module must grow for.
  const measure_in = page =>
    page.evaluate(async word => {
      const face = await import('./face.js');
      const open = await import('./open.js');
      const app = window.pisarel;
      const bytes = new Uint8Array(await (await fetch('docs/large.psr')).arrayBuffer());
      const source = {
        name: 'large.psr',
        size: bytes.length,
        open: async () =>
          new ReadableStream({
            start(controller) {
              for (let at = 0; at < bytes.length; at += 4 << 20)
                controller.enqueue(bytes.subarray(at, at + (4 << 20)));
              controller.close();
            },
          }).getReader(),
      };
      await open.load(app, source);
      const first_load = app.load_ms;
      const memory = app.face.m.HEAPU8.length;
      // Again in the same page: the module's memory is there, its pages already touched.
      await open.load(app, source);
      const needle = Uint8Array.from(word);
      let started = performance.now();
      const found = face.find_next(app.face, needle, 0);
      const find = performance.now() - started;
      // The page's own find (case-blind, on the text a reader sees): the first match from line
      // 1, in the calls the find box makes, and the count of every match of the document.
      started = performance.now();
      face.find_prepare(app.face, 'переподготовка', false);
      let line = 1;
      while (face.find_forward(app.face, line, -1, 4096) === 0) line = face.walk_line(app.face);
      const page_find = performance.now() - started;
      const page_found = face.found(app.face).line;
      started = performance.now();
      face.find_prepare(app.face, 'ПЕРЕ', false);
      face.count_start(app.face);
      for (line = 0; line >= 0;) line = face.count(app.face, line, 4096, { line: 0, start: 0 });
      const page_count = performance.now() - started;
      const page_counted = face.counted(app.face)[0];
      const REPAINTS = 50;
      started = performance.now();
      for (let k = 0; k < REPAINTS; k++) face.draw_view(app.face, 0, 0, 1024, 768, 1);
      const repaint = (performance.now() - started) / REPAINTS;
      return {
        first_load,
        load: app.load_ms,
        find,
        page_find,
        page_found,
        page_count,
        page_counted,
        repaint,
        memory,
        found,
        size: bytes.length,
      };
    }, FIND_WORD);
  const inside = {
    first_loads: [],
    loads: [],
    finds: [],
    page_finds: [],
    page_counts: [],
    repaints: [],
    frames: [],
    memory: 0,
    plain_loads: [],
  };
  for (let run = 0; run < runs; run++) {
    native_round();
    const plain = await h.open_viewer(browser, plain_server, { width: 1024, height: 768 });
    inside.plain_loads.push((await measure_in(plain.page)).first_load);
    await plain.page.close();
    const { page } = await h.open_viewer(browser, server, { width: 1024, height: 768 });
    if (!(await page.evaluate(() => window.pisarel.face.threads))) throw new Error('no threads');
    const one = await measure_in(page);
    inside.first_loads.push(one.first_load);
    inside.loads.push(one.load);
    inside.finds.push(one.find);
    inside.page_finds.push(one.page_find);
    inside.page_counts.push(one.page_count);
    inside.page_found = one.page_found;
    inside.page_counted = one.page_counted;
    inside.repaints.push(one.repaint);
    inside.memory = Math.max(inside.memory, one.memory);
    inside.found = one.found;
    inside.size = one.size;
    if (run === runs - 1) {
      inside.frames = await page.evaluate(async () => {
        const view = await import('./view.js');
        const app = window.pisarel;
        const frames = [];
        for (let k = 0; k < 50; k++) {
          view.draw_now(app);
          frames.push(app.frame_ms);
        }
        return frames;
      });
    }
    await page.close();
  }
  const load_ms = floor_of('load_ms');
  figure(
    'load',
    `${median(inside.first_loads).toFixed(1)} ms`,
    `${load_ms.toFixed(1)} ms native`,
    median(inside.first_loads) / load_ms,
    2,
    round_ratios(inside.first_loads, 'load_ms'),
  );
  figure(
    'load-plain',
    `${median(inside.plain_loads).toFixed(1)} ms`,
    `${load_ms.toFixed(1)} ms native`,
    median(inside.plain_loads) / load_ms,
    0,
    round_ratios(inside.plain_loads, 'load_ms'),
  );
  figures[figures.length - 1].peer = true;
  // The same against the native load with its scans held to SSE2, the widest the module has.
  const load_sse2_ms = floor_of('load_sse2_ms');
  figure(
    'load-sse2',
    `${median(inside.first_loads).toFixed(1)} ms`,
    `${load_sse2_ms.toFixed(1)} ms native SSE2`,
    median(inside.first_loads) / load_sse2_ms,
    0,
    round_ratios(inside.first_loads, 'load_sse2_ms'),
  );
  figures[figures.length - 1].peer = true;
  figure(
    'load-again',
    `${median(inside.loads).toFixed(1)} ms`,
    `${load_ms.toFixed(1)} ms native`,
    median(inside.loads) / load_ms,
    2,
    round_ratios(inside.loads, 'load_ms'),
  );
  figure(
    'memory',
    `${(inside.memory / 1e6).toFixed(1)} MB module memory`,
    `file ${(inside.size / 1e6).toFixed(1)} MB`,
    inside.memory / inside.size,
    1.3,
  );
  const find_ms = floor_of('find_ms'),
    find_sse2_ms = floor_of('find_sse2_ms');
  figure(
    'find',
    `${median(inside.finds).toFixed(1)} ms`,
    `${find_ms.toFixed(1)} ms native`,
    median(inside.finds) / find_ms,
    2,
    round_ratios(inside.finds, 'find_ms'),
  );
  if (inside.found !== floors[0].found)
    figures[figures.length - 1].note = `found ${inside.found}, native ${floors[0].found}`;
  // The same against the native scan held to SSE2's vectors, the widest the module has: what
  // WebAssembly costs the same instructions.
  figure(
    'find-sse2',
    `${median(inside.finds).toFixed(1)} ms`,
    `${find_sse2_ms.toFixed(1)} ms native SSE2`,
    median(inside.finds) / find_sse2_ms,
    2,
    round_ratios(inside.finds, 'find_sse2_ms'),
  );
  // The find box's own find: case-blind over the text a reader sees, in the calls the find box
  // makes, against the same find natively (the search core's matching over the same lines in
  // one walk); and its count of every match of a common prefix, against the same count natively.
  const page_find_ms = floor_of('page_find_ms'),
    page_count_ms = floor_of('page_count_ms');
  figure(
    'find-page',
    `${median(inside.page_finds).toFixed(1)} ms`,
    `${page_find_ms.toFixed(1)} ms native`,
    median(inside.page_finds) / page_find_ms,
    2,
    round_ratios(inside.page_finds, 'page_find_ms'),
  );
  if (inside.page_found !== floors[0].page_found)
    figures[figures.length - 1].note = `found ${inside.page_found}, native ${floors[0].page_found}`;
  figure(
    'count-page',
    `${median(inside.page_counts).toFixed(1)} ms`,
    `${page_count_ms.toFixed(1)} ms native`,
    median(inside.page_counts) / page_count_ms,
    2,
    round_ratios(inside.page_counts, 'page_count_ms'),
  );
  if (inside.page_counted !== floors[0].page_counted)
    figures[figures.length - 1].note =
      `counted ${inside.page_counted}, native ${floors[0].page_counted}`;
  const repaint_ms = floor_of('repaint_ms');
  figure(
    'repaint',
    `${median(inside.repaints).toFixed(3)} ms`,
    `${repaint_ms.toFixed(3)} ms native`,
    median(inside.repaints) / repaint_ms,
    2,
    round_ratios(inside.repaints, 'repaint_ms'),
  );
  figure(
    'frame-1x',
    `${median(inside.frames).toFixed(2)} ms (${range(inside.frames)})`,
    '4 ms budget',
    median(inside.frames) / 4,
    1,
  );

  // The whole frame at ratio 2: four times the pixels.
  const two = await h.open_viewer(browser, server, { width: 1024, height: 768, ratio: 2 });
  const frames2 = await two.page.evaluate(async () => {
    const view = await import('./view.js');
    const open = await import('./open.js');
    const app = window.pisarel;
    const bytes = new Uint8Array(await (await fetch('docs/million.psr')).arrayBuffer());
    await open.load(app, {
      name: 'million.psr',
      size: bytes.length,
      open: async () => new Blob([bytes]).stream().getReader(),
    });
    const frames = [];
    for (let k = 0; k < 50; k++) {
      view.draw_now(app);
      frames.push(app.frame_ms);
    }
    return frames;
  });
  figure(
    'frame-2x',
    `${median(frames2).toFixed(2)} ms (${range(frames2)})`,
    '8 ms budget',
    median(frames2) / 8,
    1,
  );
  await two.page.close();

  // The search of a folder: the search benchmark's generated archive of Russian documents.
  const searching = await h.open_viewer(browser, server, { width: 1024, height: 768 });
  await (await searching.page.$('#folder-input')).uploadFile(path.resolve(data, 'folder/archive'));
  await searching.page.waitForFunction(() => window.pisarel.folder.documents);
  const folder_rounds = [];
  for (let run = 0; run < runs; run++)
    folder_rounds.push(await folder_round(searching.page, 'договор'));
  await searching.page.close();
  const folder_floors = folder_rounds.map(round => round.floor);
  const folder_searches = folder_rounds.map(round => round.search);
  const { documents: folder_documents, bytes: folder_bytes } = folder_rounds[0];
  figure(
    'folder',
    `${median(folder_searches).toFixed(0)} ms (scan ${median(folder_rounds.map(r => r.scan)).toFixed(0)} ms)`,
    `bare read ${median(folder_floors).toFixed(0)} ms`,
    median(folder_searches) / median(folder_floors),
    1.25,
    range(folder_searches.map((one, k) => one / folder_floors[k])),
  );
  figures[figures.length - 1].about =
    `${folder_documents} documents, ${(folder_bytes / 1e6).toFixed(0)} MB, ` +
    `${folder_rounds[0].lines} lines found`;
  if (!folder_rounds[0].lines) figures[figures.length - 1].note = 'nothing found';

  // First paint of the sample from navigation, a fresh page each run.
  const firsts = [];
  for (let run = 0; run < runs; run++) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 700 });
    await page.goto(`${server.origin}/index.html#src=docs/sample.psr`);
    await page.waitForFunction(() => window.pisarel && window.pisarel.first_document_paint_ms);
    firsts.push(await page.evaluate(() => window.pisarel.first_document_paint_ms));
    await page.close();
  }
  figure(
    'first-paint',
    `${median(firsts).toFixed(0)} ms (${range(firsts)})`,
    '300 ms budget',
    median(firsts) / 300,
    1,
  );
} finally {
  await browser.close();
  await server.close();
  await plain_server.close();
}

// The site as a server compresses it: every file gzipped.
const site = process.argv[2];
let compressed = 0;
for (const name of await readdir(site))
  compressed += gzipSync(await readFile(path.join(site, name)), { level: 9 }).length;
figure(
  'site',
  `${(compressed / 1024).toFixed(0)} KB gzipped`,
  '400 KB budget',
  compressed / 1024 / 400,
  1,
);

console.log(
  `median of ${runs} runs, the native floor round by round with them (rounds: the ` +
    `spread of the rounds' ratios; budgets: the spread in brackets); Chromium headless, software canvas\n`,
);
const width = [18, 34, 22];
console.log(
  `${'figure'.padEnd(width[0])}  ${'measured'.padEnd(width[1])}  ${'floor'.padEnd(width[2])}  ${'ratio'.padStart(6)}  ${'rounds'.padStart(11)}  ${'target'.padStart(7)}  result`,
);
let all_pass = true;
for (const f of figures) {
  const pass = f.peer || (!f.note && f.ratio <= f.target);
  all_pass &&= pass;
  const target = f.peer ? '   peer' : `<= ${f.target.toFixed(2)}`;
  const result = f.peer ? '-' : pass ? 'pass' : 'FAIL';
  console.log(
    `${f.name.padEnd(width[0])}  ${f.measured.padEnd(width[1])}  ${f.floor.padEnd(width[2])}  ${f.ratio.toFixed(2).padStart(6)}  ${f.rounds.padStart(11)}  ${target}  ${result}${f.note ? `: ${f.note}` : ''}`,
  );
}
for (const f of figures) if (f.about) console.log(`${f.name}: ${f.about}`);
process.exit(all_pass ? 0 : 1);
