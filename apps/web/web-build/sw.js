// The web build's service worker: it serves the browser engine's cache and the
// interface's own files, and leaves every other request to the network. A new
// copy takes over at once, so the engine worker of the page that installed it
// is served too. The build puts the list of its files before this text.
"use strict";

self.importScripts("/sw-engine.js", "/sw-app.js");

self.addEventListener("install", () => void self.skipWaiting());
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
