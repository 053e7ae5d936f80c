// Keeps the served page's files so that it opens with the network gone.
// Each build has a cache of its own, named by its version and a hash of its
// files. A visit after a new build fetches every file anew (each checked
// against the hash the build recorded); the new worker then waits until the
// open page has all its files (it says so) or no page is open, takes over
// and deletes the old cache, so no page ever mixes two builds' files.

// Written by the build: the cache's name and {file: integrity}.
const BUILD = { version: 'source', files: {} };

const scope = new URL(self.registration.scope);
const CACHE = `kelpo ${scope.pathname} ${BUILD.version}`;
// Opened once for every request of this worker's life.
const opened = caches.open(CACHE);
const isOurs = (name) => name.startsWith(`kelpo ${scope.pathname} `);

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await opened;
      try {
        // Past any HTTP cache, and refused unless each file is the build's.
        await cache.addAll(
          Object.entries(BUILD.files).map(
            ([name, integrity]) => new Request(new URL(name, scope), { cache: 'reload', integrity }),
          ),
        );
      } catch (error) {
        await caches.delete(CACHE); // no half a build; the next visit tries again
        throw error;
      }
    })(),
  );
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (isOurs(name) && name !== CACHE) await caches.delete(name);
      }
      await self.clients.claim();
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  // The page at its folder's address; a query or a link's fragment changes
  // no file.
  if (request.mode === 'navigate' && name === '') name = 'index.html';
  if (!Object.hasOwn(BUILD.files, name)) return; // not the page's: the network's
  event.respondWith(opened.then((cache) => cache.match(new URL(name, scope))).then((kept) => kept ?? fetch(request)));
});
