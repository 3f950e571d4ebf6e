// The page's service worker: it keeps a copy of the page's files, so that
// after one visit the page starts with no server, and takes each file from
// the server first, so that a newer build replaces the copy as soon as the
// server has one.
"use strict";

const CACHE = "pixor-page";
const FILES = ["./", "index.html", "pixor.js", "pixor.wasm", "pixor_export.js", "pixor_export.wasm",
               "manifest.webmanifest", "icon.svg"];

self.addEventListener("install", event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", event => { event.waitUntil(self.clients.claim()); });

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request.mode === "navigate" ? "./" : request, response.clone());
      return response;
    } catch (e) {
      // ?open=NAME and ?extras= are the same page
      const kept = await cache.match(request.mode === "navigate" ? "./" : request, {ignoreSearch: true});
      if (kept !== undefined) return kept;
      throw e;
    }
  })());
});
