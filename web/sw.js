// The calculator page's service worker: the files of one build in one cache, named
// after the build, so the page works offline after the first visit and a new build
// replaces the old files on the next visit. generate.py fills in the version and the
// files, each with its hash.
//
// Every file but the page itself is asked for with its version in the name
// ("zavcalc-core.js?v=..."), so a page of one build never gets another build's file: not
// from this cache, and not from the browser's HTTP cache. The files are fetched past the
// HTTP cache and checked against their hashes: a host that still hands out an older file
// (a max-age, a half-finished upload) fails the install, and the old build stays.
'use strict';

const CACHE = 'zavcalc-@VERSION@';
const FILES = @FILES@;

// Each file is asked of the host past the browser's own cache (a host that lets browsers
// keep files for a while would otherwise hand the new build the last one's files) and
// checked against its hash. A failed install removes its cache only once every file has
// been answered, so that no file is stored after the removal.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.allSettled(FILES.map(({ url, integrity }) =>
      fetch(new Request(url, { cache: 'reload', integrity })).then((response) => {
        if (!response.ok) throw new Error(`${url}: ${response.status}`);
        return cache.put(url, response);
      }))))
    .then((answers) => {
      const failed = answers.find((a) => a.status === 'rejected');
      if (failed) throw failed.reason;
    })
    .catch((error) => caches.delete(CACHE).then(() => { throw error; }))
    .then(() => self.skipWaiting()));
});

// A page already open keeps what it loaded: it asks for nothing more of its build once
// it is running, and a file it still asks for names its own version.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zavcalc-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// Cache first: the files of one build never change. The page itself is this build's,
// whatever query its address carries.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope).pathname;
  const page = request.mode === 'navigate' && url.origin === self.location.origin
    && (url.pathname === scope || url.pathname === `${scope}index.html`);
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(page ? './' : request))
    .then((hit) => hit || fetch(request)));
});
