// The service worker: the site's own files from the network when it answers, else from the
// copy kept at the last visit, so the viewer opens offline. Documents are never kept.
const CACHE = 'pisarel-viewer';
const SITE = ['./', 'index.html', 'style.css', 'main.js', 'face.js', 'view.js', 'input.js',
  'open.js', 'find.js', 'selection.js', 'print.js', 'texts.js', 'pisarel_face.js',
  'pisarel_face.wasm', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(SITE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

function is_site_file(url) {
  if (url.origin !== self.location.origin) return false;
  const scope = new URL('./', self.location.href).pathname;
  return SITE.some(name => new URL(name, self.location.href).pathname === url.pathname) ||
    url.pathname === scope;
}

self.addEventListener('fetch', event => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || !is_site_file(url)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const answer = await fetch(event.request);
      if (answer.ok) cache.put(event.request, answer.clone());
      return answer;
    } catch (error) {
      const kept = await cache.match(event.request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
