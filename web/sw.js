// The page's offline store: every file of one build under a cache named for that build, so
// the game starts and plays with no network after the first visit. A new build's worker
// stores all of its files before it takes over (a download cut half way leaves the old build
// playing), and takes over only when no page of the old build is open; then the old cache goes.
// scripts/web writes the build's name and its files in place of the two markers below.
"use strict";
const BUILD = "__SNACK_BUILD__";
const FILES = __SNACK_FILES__;
const CACHE = "snackcart-" + BUILD;

self.addEventListener("install", (event) => {
  // addAll fails whole when one file fails: then this worker is dropped, its half-made store
  // with it, and the old one stays.
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" }))))
      .catch((e) => caches.delete(CACHE).then(() => { throw e; })));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith("snackcart-") && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The build's own files from the store; anything else from the network as usual.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
