// The page's service worker: it keeps the build's files in a cache of its own, so that after one
// visit the game starts and plays without the network. The stamp is the build's (a digest of the
// page's files, written in after each build): a new build is a new worker, whose cache replaces the
// one before.
const cacheName = 'spindrift-@BUILD_STAMP@';
// What a start needs. The largest tier's pictures are cached as the page fetches them, only where a
// canvas needs them.
const startFiles = ['./', 'index.html', 'spindrift.js', 'spindrift.wasm', 'spindrift.data',
                    'largest-tier.json', 'icon.png', 'manifest.json', 'icons/spindrift-128.png',
                    'icons/spindrift-256.png'];

self.addEventListener('install', event => {
  // Revalidated with the server rather than taken from the browser's cache as it stands, so that a
  // new build's worker caches that build's files.
  const requests = startFiles.map(file => new Request(file, {cache: 'no-cache'}));
  event.waitUntil(caches.open(cacheName)
                      .then(cache => cache.addAll(requests))
                      .then(() => self.skipWaiting()));
});

// The builds before this one are dropped once this one is in place.
self.addEventListener('activate', event => {
  const old = name => name.startsWith('spindrift-') && name != cacheName;
  event.waitUntil(caches.keys()
                      .then(names => Promise.all(names.filter(old).map(name => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The cache first; the network for the rest. The page opens with a query too (a replay to watch).
self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method != 'GET' || url.origin != location.origin) return;
  event.respondWith(caches.open(cacheName).then(async cache => {
    const cached = await cache.match(request, {ignoreSearch: request.mode == 'navigate'});
    if (cached) return cached;
    const response = await fetch(request);
    if (response.ok && url.pathname.includes('/largest-tier/')) await cache.put(request, response.clone());
    return response;
  }));
});

// The page asks for the largest tier to be kept when it fetched it before this worker ran the page.
self.addEventListener('message', event => {
  const keep = event.data?.keep;
  if (!Array.isArray(keep)) return;
  const pictures = keep.filter(url => typeof url == 'string' && /^largest-tier\/[\w\/-]+\.png$/.test(url));
  event.waitUntil(caches.open(cacheName).then(cache => cache.addAll(pictures)));
});
