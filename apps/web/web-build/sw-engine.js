// The service worker's part for the browser engine: the engine worker asks for
// its compiled module at a "/__tavoro/" address in the cache-only mode, and
// this answers it from the engine cache, so a module already fetched loads
// without the network. Any other request is left to the rest of the worker.
"use strict";

const TAVORO_ENGINE_CACHE = "tavoro-db-engine";
const TAVORO_ENGINE_PREFIX = "/__tavoro/";

function tavoroEngineMiss() {
  return new Response(null, { status: 404 });
}

async function tavoroEngineAnswer(request) {
  try {
    const cache = await self.caches.open(TAVORO_ENGINE_CACHE);
    return (await cache.match(request.url)) ?? tavoroEngineMiss();
  } catch {
    return tavoroEngineMiss();
  }
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(TAVORO_ENGINE_PREFIX)) return;
  event.respondWith(tavoroEngineAnswer(event.request));
});
