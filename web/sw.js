// The service worker: the site's own files from the network when it answers, else from the
// copy kept at the last visit, so the viewer opens offline. Documents are never kept.
//
// It also gives the site's files the two headers that isolate a page from other origins, which
// a plain static server does not send: an isolated page may share its module's memory with
// workers, and so loads a large document in about half the time (see face.js). The site loads
// nothing from elsewhere, so the isolation takes nothing from it.
const CACHE = 'pisarel-viewer';
const SITE = [
  './',
  'index.html',
  'style.css',
  'main.js',
  'face.js',
  'view.js',
  'input.js',
  'open.js',
  'file_reader.js',
  'pan.js',
  'layout.js',
  'goto.js',
  'text_layer.js',
  'find.js',
  'selection.js',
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

self.addEventListener('install', event => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then(cache => cache.addAll(SITE))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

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
      const cache = await caches.open(CACHE);
      try {
        const answer = await fetch(event.request);
        if (answer.ok) cache.put(event.request, answer.clone());
        return isolated(answer);
      } catch (error) {
        const kept = await cache.match(event.request, { ignoreSearch: true });
        if (kept) return isolated(kept);
        throw error;
      }
    })(),
  );
});
