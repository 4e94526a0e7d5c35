// The service worker's part for the interface itself: every file of this build
// (the boot page, the shell and each screen's code) is kept in a cache named
// after the build, so the app opens, and a screen never opened before loads,
// without the network. The build writes the list and its version into sw.js
// (`self.TAVORO_APP`). A page load asks the network first, so a new build is
// seen at once online, and falls back to the kept boot page offline; the
// build's own files are answered from the cache. Any other request is left to
// the network.
"use strict";

const TAVORO_APP_CACHE_PREFIX = "tavoro-app-";
const TAVORO_APP_BOOT_PAGE = "/index.html";

function tavoroAppCacheName() {
  return TAVORO_APP_CACHE_PREFIX + self.TAVORO_APP.version;
}

async function tavoroAppKeep() {
  try {
    const cache = await self.caches.open(tavoroAppCacheName());
    await cache.addAll(self.TAVORO_APP.files);
  } catch {
    // A file that could not be kept leaves this build online-only; the engine
    // part of the worker must still install.
  }
}

async function tavoroAppDropOlder() {
  try {
    const names = await self.caches.keys();
    const older = names.filter((name) => name.startsWith(TAVORO_APP_CACHE_PREFIX) && name !== tavoroAppCacheName());
    await Promise.all(older.map((name) => self.caches.delete(name)));
  } catch {
    // Older copies only cost space.
  }
}

async function tavoroAppKept(path) {
  try {
    const cache = await self.caches.open(tavoroAppCacheName());
    return (await cache.match(path)) ?? null;
  } catch {
    return null;
  }
}

async function tavoroAppPage(request) {
  try {
    return await fetch(request);
  } catch (failure) {
    const kept = await tavoroAppKept(TAVORO_APP_BOOT_PAGE);
    if (kept) return kept;
    throw failure;
  }
}

async function tavoroAppFile(request, path) {
  return (await tavoroAppKept(path)) ?? fetch(request);
}

self.addEventListener("install", (event) => event.waitUntil(tavoroAppKeep()));
self.addEventListener("activate", (event) => event.waitUntil(tavoroAppDropOlder()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || url.pathname.startsWith("/__tavoro/")) return;
  if (request.mode === "navigate") {
    event.respondWith(tavoroAppPage(request));
    return;
  }
  if (self.TAVORO_APP.files.includes(url.pathname)) event.respondWith(tavoroAppFile(request, url.pathname));
});
