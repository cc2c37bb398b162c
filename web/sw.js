// The calculator page's service worker: every file of the page in one cache, named
// after this build, so the page works offline after the first visit and a new build
// replaces the old files on the next visit. generate.py fills in the version and the
// file list.
'use strict';

const CACHE = 'zavcalc-@VERSION@';
const FILES = @FILES@;

// Each file is asked of the host past the browser's own cache: a host that lets browsers
// keep files for a while would otherwise hand the new build the last one's files.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zavcalc-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// Cache first: the files of one build never change.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(event.request, { ignoreSearch: true })
    .then((hit) => hit || fetch(event.request))));
});
