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

try {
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
        async *slices() {
          for (let at = 0; at < bytes.length; at += 4 << 20)
            yield bytes.subarray(at, at + (4 << 20));
        },
      };
      await open.load(app, source);
      const first_load = app.load_ms;
      const memory = app.face.m.HEAPU8.length;
      // Again in the same page: the module's memory is there, its pages already touched.
      await open.load(app, source);
      const needle = Uint8Array.from(word);
      let started = performance.now();
      const found = face.find(app.face, needle, 1);
      const find = performance.now() - started;
      const REPAINTS = 50;
      started = performance.now();
      for (let k = 0; k < REPAINTS; k++) face.draw_view(app.face, 0, 1024, 768, 1);
      const repaint = (performance.now() - started) / REPAINTS;
      return { first_load, load: app.load_ms, find, repaint, memory, found, size: bytes.length };
    }, FIND_WORD);
  const inside = {
    first_loads: [],
    loads: [],
    finds: [],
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
      async *slices() {
        yield bytes;
      },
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
const width = [12, 34, 22];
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
process.exit(all_pass ? 0 : 1);
