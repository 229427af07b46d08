// Keeps every file of the page in the browser's cache at the first visit, so that the game
// starts offline afterwards, and brings a new build in whole.
//
// The cache is named after the build. A new build's worker fills a new cache with its own
// files. The game's files carry their content's hash in their names, so no cache can hold
// another build's bytes under them, and an open page of the old build and the new build never
// share one; the page, the manifest and the icons keep their names and are fetched past the
// browser's HTTP cache (cache: "reload"), so a server's cache headers can never put an old one
// into a new build. The
// new worker takes over at once, and the page started next is the new build; the one cache
// before it is kept until the build after, so that a page of the old build still loading
// finds its files.
const BUILD = "@BUILD@";
const CACHE = "chonkrun-" + BUILD;
const FILES = [@FILES@];
const KEEP_PREVIOUS = "chonkrun-previous";  // names the cache kept for pages of the last build

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map(async (name) => {
      // A hashed name always means the same bytes: the copy the page just loaded is taken.
      // Any other file is fetched past the HTTP cache, which may hold an older build's.
      const hashed = /^chonkrun\.[0-9a-f]{12}\./.test(name);
      const response = await fetch(new Request(name, { cache: hashed ? "default" : "reload" }));
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      await cache.put(name, response);
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    // The cache of the build before stays (as the one previous); older ones go.
    const meta = await caches.open(KEEP_PREVIOUS);
    const noted = await meta.match("current");
    const last = noted ? await noted.text() : "";
    const keep = new Set([CACHE, KEEP_PREVIOUS]);
    if (last && last !== CACHE) keep.add(last);
    for (const key of await caches.keys())
      if (key.startsWith("chonkrun-") && !keep.has(key)) await caches.delete(key);
    await meta.put("current", new Response(CACHE));
    await self.clients.claim();
  })());
});

// The page's own files from the caches (this build's first), anything else from the network.
// A page's address is answered with this build's index.html.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    try {
      const cache = await caches.open(CACHE);
      const path = new URL(request.url).pathname;
      const page = request.mode === "navigate" && (path.endsWith("/") || path.endsWith("/index.html"));
      const hit = page ? await cache.match("index.html")
                       : (await cache.match(request, { ignoreSearch: true })) ||
                         (await caches.match(request, { ignoreSearch: true }));
      if (hit) return hit;
    } catch (e) {
      // A cache that cannot be read: the network answers.
    }
    return fetch(request);
  })());
});
