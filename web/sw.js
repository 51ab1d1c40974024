// The service worker: the site's own files from the network when it answers, else from the
// copy of this build kept whole, so the viewer opens offline. Documents are never kept.
//
// The site updates as one: the copy is made when this worker installs, every file asked of the
// server past any HTTP cache and checked to be of this worker's build, and replaces the copy of
// the build before only when it is whole. A plain server sends no Cache-Control, and the
// browser would otherwise keep serving an old file it guesses is still fresh beside new ones.
//
// It also gives the site's files the two headers that isolate a page from other origins, which
// a plain static server does not send: an isolated page may share its module's memory with
// workers, and so loads a large document in about half the time (see face.js). The site loads
// nothing from elsewhere, so the isolation takes nothing from it.
const BUILD = '@PISAREL_BUILD@';
const CACHE_PREFIX = 'pisarel-viewer';
const CACHE = `${CACHE_PREFIX}-${BUILD}`;
const SITE = [
  './',
  'index.html',
  'style.css',
  'update.js',
  'main.js',
  'face.js',
  'view.js',
  'input.js',
  'open.js',
  'file_reader.js',
  'pan.js',
  'layout.js',
  'notice.js',
  'goto.js',
  'text_layer.js',
  'find.js',
  'folder.js',
  'folder_files.js',
  'folder_reader.js',
  'selection.js',
  'save.js',
  'long_work.js',
  'print.js',
  'texts.js',
  'pisarel_face.js',
  'pisarel_face.wasm',
  'pisarel_face_threads.js',
  'pisarel_face_threads.wasm',
  'pisarel_face_threads.worker.js',
  'manifest.webmanifest',
  'icon.svg',
];
// The files that carry the build's id, and so show which build the server gave.
const MARKED = ['./', 'index.html', 'update.js', 'pisarel_face.wasm', 'pisarel_face_threads.wasm'];

const from_server = url => fetch(url, { cache: 'no-cache', credentials: 'same-origin' });

function holds(bytes, text) {
  const needle = new TextEncoder().encode(text);
  search: for (let at = 0; at + needle.length <= bytes.length; at++) {
    for (let k = 0; k < needle.length; k++) if (bytes[at + k] !== needle[k]) continue search;
    return true;
  }
  return false;
}

// Every file of the site from the server, all of this build, or the install fails (the worker
// before it stays, with its own copy) and the browser tries again at a later visit.
async function copy_of_site() {
  const answers = await Promise.all(
    SITE.map(async name => {
      const answer = await from_server(name);
      if (!answer.ok) throw new Error(`${name}: ${answer.status}`);
      const bytes = new Uint8Array(await answer.clone().arrayBuffer());
      if (MARKED.includes(name) && !holds(bytes, BUILD))
        throw new Error(`${name} is of another build`);
      return [name, answer];
    }),
  );
  await caches.delete(CACHE);
  const cache = await caches.open(CACHE);
  await Promise.all(answers.map(([name, answer]) => cache.put(name, answer)));
}

self.addEventListener('install', event => {
  event.waitUntil(copy_of_site().then(() => self.skipWaiting()));
});

// The copies of other builds go once this one is in charge.
self.addEventListener('activate', event =>
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })(),
  ),
);

function is_site_file(url) {
  if (url.origin !== self.location.origin) return false;
  const scope = new URL('./', self.location.href).pathname;
  return (
    SITE.some(name => new URL(name, self.location.href).pathname === url.pathname) ||
    url.pathname === scope
  );
}

function isolated(answer) {
  const headers = new Headers(answer.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(answer.body, {
    status: answer.status,
    statusText: answer.statusText,
    headers,
  });
}

self.addEventListener('fetch', event => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || !is_site_file(url)) return;
  event.respondWith(
    (async () => {
      try {
        return isolated(await from_server(url.href));
      } catch (error) {
        const kept = await caches.match(new URL(url.pathname, url.origin).href, {
          cacheName: CACHE,
        });
        if (kept) return isolated(kept);
        throw error;
      }
    })(),
  );
});
