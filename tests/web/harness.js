// What the browser tests share: a static server for the built site and the test documents,
// Debian's Chromium driven by puppeteer-core, and the pictures the native tool draws.
import { createServer } from 'node:http';
import { readFile, stat, mkdtemp, writeFile, rm } from 'node:fs/promises';
import { createReadStream } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const TOP = path.resolve(here, '../..');
export const SITE = process.env.PISAREL_WEB_SITE || path.join(TOP, 'build/web/site');
export const VIEW_PICTURE =
  process.env.PISAREL_VIEW_PICTURE || path.join(TOP, 'build/native/tools/view_picture');
export const FONTS = path.join(TOP, 'FONTS');
// The search core's command, whose matches the page's find is held to.
export const SEARCH =
  process.env.PISAREL_SEARCH || path.join(TOP, 'build/native/src/search_command/pisarel-search');
export const CONVERT =
  process.env.PISAREL_CONVERT || path.join(TOP, 'build/native/src/convert/pisarel-convert');

// The view's moves that every front end's tests take (tests/page/scroll_cases.txt): the view's
// height, the line count, the top line before the move, the move and the top line after it.
export async function read_scroll_cases() {
  const text = await readFile(path.join(TOP, 'tests/page/scroll_cases.txt'), 'utf8');
  return text
    .split('\n')
    .map(line => line.trim())
    .filter(line => line && !line.startsWith('#'))
    .map(line => {
      const [height, lines, top, move, expected] = line.split(/\s+/);
      return { height: +height, lines: +lines, top: +top, move, expected: +expected };
    });
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.psr': 'application/octet-stream',
  '.txt': 'text/plain',
};

// The tests run twice: as a plain static server serves the site, with the plain module, and
// with PISAREL_WEB_ISOLATED=1 as a server that isolates the page from other origins (which the
// site's service worker does where the server does not), with the threaded module.
export const ISOLATED = process.env.PISAREL_WEB_ISOLATED === '1';
const ISOLATING = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// Serves the site at / and the folder of test documents at /docs/, and again at /slow/ a
// quarter of a megabyte every 10 ms, so that a load lasts long enough to watch. site() gives
// the folder the site is served from at each request (a test may serve another build of it),
// and caching(name, info) the headers that tell browsers how long a file keeps (by default
// that it is never kept).
export async function start_server(
  docs,
  {
    isolated = ISOLATED,
    site = () => SITE,
    caching = () => ({ 'Cache-Control': 'no-store' }),
  } = {},
) {
  const requests = [];
  const server = createServer(async (request, answer) => {
    const url = new URL(request.url, 'http://localhost');
    requests.push(url.pathname);
    const slow = url.pathname.startsWith('/slow/');
    const in_docs = slow || url.pathname.startsWith('/docs/');
    const root = in_docs ? docs : site();
    const relative =
      decodeURIComponent(in_docs ? url.pathname.slice(6) : url.pathname.slice(1)) || 'index.html';
    const file = path.join(root, relative);
    try {
      if (!file.startsWith(root)) throw new Error('outside');
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      const body = slow ? await readFile(file) : null;
      answer.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': info.size,
        ...caching(relative, info),
        ...(isolated ? ISOLATING : {}),
      });
      if (!slow) {
        createReadStream(file).pipe(answer);
        return;
      }
      for (let at = 0; at < body.length && !answer.destroyed; at += 1 << 18) {
        answer.write(body.subarray(at, at + (1 << 18)));
        await new Promise(resolve => setTimeout(resolve, 10));
      }
      answer.end();
    } catch {
      answer.writeHead(404);
      answer.end();
    }
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, requests, close: () => new Promise(resolve => server.close(resolve)) };
}

export async function start_browser() {
  return puppeteer.launch({
    executablePath: process.env.PISAREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--font-render-hinting=none',
      '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding',
    ],
  });
}

// A page of the viewer at width x height CSS pixels of view (the canvas's area) and the given
// device-pixel ratio, with every console message, page error and request it makes recorded.
// The site's service worker is left out unless asked for, so that a page's isolation, and so
// its module, is the server's alone. init runs in the page before any of its own scripts (to
// stand in for what a test cannot do, such as a file picker).
export async function open_viewer(
  browser,
  server,
  {
    width = 640,
    height = 400,
    ratio = 1,
    hash = '',
    touch = false,
    service_worker = false,
    init = null,
  } = {},
) {
  const page = await browser.newPage();
  if (!service_worker) await page.setBypassServiceWorker(true);
  if (init) await page.evaluateOnNewDocument(init);
  const record = { errors: [], requests: [] };
  page.on('console', message => {
    if (message.type() === 'error') record.errors.push(message.text());
  });
  page.on('pageerror', error => record.errors.push(String(error)));
  page.on('request', request => record.requests.push(request.url()));
  // A read the page gives up on itself (the text ended at Ctrl+Z, a load stopped) is aborted.
  page.on('requestfailed', request => {
    if (request.failure()?.errorText !== 'net::ERR_ABORTED')
      record.errors.push(`failed: ${request.url()}`);
  });
  await page.setViewport({ width: 1000, height: 700, deviceScaleFactor: ratio, hasTouch: touch });
  await page.goto(`${server.origin}/index.html${hash}`);
  await page.waitForFunction(() => window.pisarel && window.pisarel.view.width > 0);
  await set_view_size(page, width, height);
  return { page, record };
}

// Sizes the browser's viewport so that the view is exactly width x height CSS pixels.
export async function set_view_size(page, width, height) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const now = await page.evaluate(() => {
      const box = document.getElementById('viewport').getBoundingClientRect();
      return { width: box.width, height: box.height, outer_w: innerWidth, outer_h: innerHeight };
    });
    if (now.width === width && now.height === height) break;
    const viewport = page.viewport();
    await page.setViewport({
      ...viewport,
      width: Math.round(now.outer_w + width - now.width),
      height: Math.round(now.outer_h + height - now.height),
    });
    await page
      .waitForFunction(
        (w, h) => {
          const box = document.getElementById('viewport').getBoundingClientRect();
          return box.width === w && box.height === h;
        },
        { timeout: 1000 },
        width,
        height,
      )
      .catch(() => {});
  }
  await settle(page);
}

// Presses keys as a person does, 'Control+KeyR' for a key with a modifier, and waits for the
// page to settle.
export async function press(page, names) {
  for (const name of names) {
    const [modifier, key] =
      name.includes('+') && name.length > 1 && !name.endsWith('+') ? name.split('+') : [null, name];
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    if (modifier) await page.keyboard.up(modifier);
  }
  await settle(page);
}

// Whether the canvas is the native software raster's view of the document file at the page's
// size, top line and scale: null when it is, else where it is not.
export async function view_difference(page, file) {
  const state = await view_state(page);
  const expected = scaled(
    await native_picture(file, ['view', state.width, state.height, state.top]),
    state.scale,
  );
  return first_difference(await canvas_pixels(page), expected);
}

// Waits until the page has painted what it was asked to and no load runs.
export async function settle(page) {
  await page.waitForFunction(() => !window.pisarel.loading && !window.pisarel.paint_asked);
  await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => resolve())));
}

export async function view_state(page) {
  return page.evaluate(() => {
    const app = window.pisarel;
    return {
      top: app.top,
      lines: app.lines,
      width: app.view.width,
      height: app.view.height,
      scale: app.view.scale,
    };
  });
}

// The canvas's pixels: one grey value per device pixel (the picture is black and white).
export async function canvas_pixels(page) {
  const data = await page.evaluate(() => {
    const canvas = document.getElementById('view');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const grey = new Uint8Array(pixels.length / 4);
    for (let k = 0; k < grey.length; k++) {
      const r = pixels[4 * k],
        g = pixels[4 * k + 1],
        b = pixels[4 * k + 2];
      grey[k] = r === g && g === b ? r : 128; // a colour would be a fault: it matches nothing
    }
    let text = '';
    for (let k = 0; k < grey.length; k += 8192)
      text += String.fromCharCode(...grey.subarray(k, k + 8192));
    const share = window.pisarel.loading ? window.pisarel.loading.share : -1;
    return { width: canvas.width, height: canvas.height, bytes: btoa(text), share };
  });
  // share: what the load band showed when the pixels were read (-1 when no load ran).
  return {
    width: data.width,
    height: data.height,
    grey: Buffer.from(data.bytes, 'base64'),
    share: data.share,
  };
}

export function read_pgm(buffer) {
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(buffer.toString('latin1', 0, 40));
  const offset = header[0].length;
  return { width: Number(header[1]), height: Number(header[2]), grey: buffer.subarray(offset) };
}

// The native software raster's picture of a document: the view at a size and top line, or
// a printed page.
export async function native_picture(document, args) {
  const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-picture-'));
  const out = path.join(folder, 'picture.pgm');
  execFileSync(VIEW_PICTURE, [FONTS, document, ...args.map(String), out]);
  const picture = read_pgm(await readFile(out));
  await rm(folder, { recursive: true });
  return picture;
}

// A PNG file in grey, as ImageMagick reads it.
export async function read_png_grey(png) {
  const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-png-'));
  const out = path.join(folder, 'picture.pgm');
  execFileSync('convert', [png, '-colorspace', 'Gray', '-depth', '8', out]);
  const picture = read_pgm(await readFile(out));
  await rm(folder, { recursive: true });
  return picture;
}

// The picture with every pixel a scale x scale square.
export function scaled(picture, scale) {
  const width = picture.width * scale,
    height = picture.height * scale;
  const grey = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      grey[y * width + x] =
        picture.grey[Math.floor(y / scale) * picture.width + Math.floor(x / scale)];
  return { width, height, grey };
}

// Where two pictures first differ, or null when they are the same.
export function first_difference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height)
    return `size ${actual.width}x${actual.height}, expected ${expected.width}x${expected.height}`;
  for (let k = 0; k < expected.grey.length; k++) {
    if (actual.grey[k] !== expected.grey[k])
      return `pixel (${k % expected.width}, ${Math.floor(k / expected.width)}) is ${actual.grey[k]}, expected ${expected.grey[k]}`;
  }
  return null;
}

export async function make_docs_folder(files) {
  const folder = await mkdtemp(path.join(tmpdir(), 'pisarel-web-docs-'));
  for (const [name, bytes] of Object.entries(files))
    await writeFile(path.join(folder, name), bytes);
  return folder;
}

// Text as the CP866 bytes a document holds (the Cyrillic letters and ASCII the tests use).
export function cp866(text) {
  const bytes = [];
  for (const c of text) {
    const u = c.codePointAt(0);
    if (u < 0x80) bytes.push(u);
    else if (u >= 0x410 && u <= 0x42f)
      bytes.push(0x80 + u - 0x410); // А..Я
    else if (u >= 0x430 && u <= 0x43f)
      bytes.push(0xa0 + u - 0x430); // а..п
    else if (u >= 0x440 && u <= 0x44f)
      bytes.push(0xe0 + u - 0x440); // р..я
    else if (u === 0x401)
      bytes.push(0xf0); // Ё
    else if (u === 0x451)
      bytes.push(0xf1); // ё
    else throw new Error(`no CP866 byte for ${c} in the tests' table`);
  }
  return Buffer.from(bytes);
}
