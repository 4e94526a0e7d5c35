// @vitest-environment node
// The service worker's part for the interface's own files, run as the browser
// runs it: the script on a stand-in worker scope with caches of its own and a
// network that is up or down; and the build's list of the files it keeps.
import { readFileSync } from "node:fs";
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Rollup } from "vite";
import { appFiles, serviceWorkerSource } from "./plugin";

const SCRIPT = readFileSync(new URL("./sw-app.js", import.meta.url), "utf8");
const ORIGIN = "https://books.example";
const FILES = ["/index.html", "/assets/main-1a2b.js", "/assets/bills-3c4d.js"];

type Listener = (event: {
  request: Request;
  respondWith: (answer: Promise<Response>) => void;
  waitUntil: (work: Promise<unknown>) => void;
}) => void;

/** A stand-in cache storage: named caches of path → body. */
function cacheStorage(initial: Record<string, Record<string, string>> = {}) {
  const caches = new Map(Object.entries(initial).map(([name, entries]) => [name, new Map(Object.entries(entries))]));
  const key = (url: string) => new URL(url, ORIGIN).pathname;
  return {
    caches,
    storage: {
      open: async (name: string) => {
        if (!caches.has(name)) caches.set(name, new Map());
        const cache = caches.get(name)!;
        return {
          match: async (url: string) => (cache.has(key(url)) ? new Response(cache.get(key(url))) : undefined),
          addAll: async (urls: string[]) => {
            for (const url of urls) cache.set(key(url), `kept ${key(url)}`);
          },
        };
      },
      keys: async () => [...caches.keys()],
      delete: async (name: string) => caches.delete(name),
    },
  };
}

function workerScope(version: string, network: "up" | "down", storage = cacheStorage()) {
  const listeners = new Map<string, Listener[]>();
  const scope = {
    TAVORO_APP: { version, files: FILES },
    location: new URL(`${ORIGIN}/sw.js`),
    caches: storage.storage,
    addEventListener: (type: string, run: Listener) => listeners.set(type, [...(listeners.get(type) ?? []), run]),
  };
  const fetch = async (request: Request) => {
    if (network === "down") throw new TypeError("Failed to fetch");
    return new Response(`network ${new URL(request.url).pathname}`);
  };
  new Function("self", "fetch", SCRIPT)(scope, fetch);
  const dispatch = async (type: string, request: Request = new Request(ORIGIN)) => {
    const answers: Promise<Response>[] = [];
    const work: Promise<unknown>[] = [];
    for (const run of listeners.get(type) ?? []) {
      run({ request, respondWith: (given) => answers.push(given), waitUntil: (given) => work.push(given) });
    }
    await Promise.all(work);
    return answers.length === 0 ? null : await answers[0]!;
  };
  /** The worker's answer's text, or null when it leaves the request to the network. */
  const get = async (url: string, mode: RequestMode = "cors") => {
    const answer = await dispatch("fetch", { url, method: "GET", mode } as Request);
    return answer === null ? null : await answer.text();
  };
  return { dispatch, get, caches: storage.caches };
}

describe("the interface's files in the service worker", () => {
  it("keeps every file of its build when it installs, and drops older builds' copies when it takes over", async () => {
    const storage = cacheStorage({ "tavoro-app-old": { "/index.html": "old" }, "tavoro-db-engine": { "/__tavoro/e.wasm": "engine" } });
    const worker = workerScope("v2", "up", storage);
    await worker.dispatch("install");
    expect([...worker.caches.get("tavoro-app-v2")!.keys()]).toEqual(FILES);
    await worker.dispatch("activate");
    expect([...worker.caches.keys()].sort()).toEqual(["tavoro-app-v2", "tavoro-db-engine"]);
  });

  it("opens the app and a screen never opened before with the network down", async () => {
    const worker = workerScope("v1", "down");
    await worker.dispatch("install");
    expect(await worker.get(`${ORIGIN}/bills`, "navigate")).toBe("kept /index.html");
    expect(await worker.get(`${ORIGIN}/assets/bills-3c4d.js`)).toBe("kept /assets/bills-3c4d.js");
  });

  it("asks the network first for a page, so a new build shows at once", async () => {
    const worker = workerScope("v1", "up");
    await worker.dispatch("install");
    expect(await worker.get(`${ORIGIN}/`, "navigate")).toBe("network /");
    // A file of the build not yet kept comes from the network.
    const empty = workerScope("v1", "up");
    expect(await empty.get(`${ORIGIN}/assets/main-1a2b.js`)).toBe("network /assets/main-1a2b.js");
  });

  it.each([
    [`${ORIGIN}/assets/unknown-9f9f.js`],
    [`${ORIGIN}/__tavoro/db-engine-1.wasm`],
    ["https://elsewhere.example/assets/main-1a2b.js"],
  ])("leaves %s to the network or the engine's part", async (url) => {
    const worker = workerScope("v1", "down");
    await worker.dispatch("install");
    expect(await worker.get(url)).toBeNull();
  });

  it("leaves a write to the network", async () => {
    const worker = workerScope("v1", "down");
    expect(await worker.dispatch("fetch", { url: `${ORIGIN}/index.html`, method: "POST", mode: "cors" } as Request)).toBeNull();
  });
});

describe("the build's list of kept files", () => {
  const bundle = (main: string) =>
    ({
      "index.html": { type: "asset", fileName: "index.html", source: "<html>" },
      "assets/main-1a2b.js": { type: "chunk", fileName: "assets/main-1a2b.js", code: main },
      "assets/tavoro_db_wasm_bg.wasm-Dv9I.gz": { type: "asset", fileName: "assets/tavoro_db_wasm_bg.wasm-Dv9I.gz", source: new Uint8Array([1]) },
      "assets/tavoro_wasm_bg-Cytc.wasm": { type: "asset", fileName: "assets/tavoro_wasm_bg-Cytc.wasm", source: new Uint8Array([2]) },
      _headers: { type: "asset", fileName: "_headers", source: "/*" },
    }) as unknown as Rollup.OutputBundle;
  const publicDir = mkdtempSync(path.join(tmpdir(), "tavoro-public-"));
  mkdirSync(path.join(publicDir, "brand"));
  writeFileSync(path.join(publicDir, "brand", "mark.svg"), "<svg/>");
  writeFileSync(path.join(publicDir, "theme-init.js"), "1");

  it("lists the boot page, the code, the modules and the public files, but not the engine's own cache or the host's rules", () => {
    expect(appFiles(bundle("a"), publicDir).files).toEqual([
      "/assets/main-1a2b.js",
      "/assets/tavoro_wasm_bg-Cytc.wasm",
      "/brand/mark.svg",
      "/index.html",
      "/theme-init.js",
    ]);
  });

  it("changes its version with any kept byte, so the worker installs again", () => {
    const first = appFiles(bundle("a"), publicDir).version;
    expect(appFiles(bundle("a"), publicDir).version).toBe(first);
    expect(appFiles(bundle("b"), publicDir).version).not.toBe(first);
    writeFileSync(path.join(publicDir, "theme-init.js"), "2");
    expect(appFiles(bundle("a"), publicDir).version).not.toBe(first);
  });

  it("writes the list before the worker's own text", () => {
    const source = serviceWorkerSource({ version: "v1", files: ["/index.html"] }, '"use strict";');
    const scope: { TAVORO_APP?: unknown } = {};
    new Function("self", source)(scope);
    expect(scope.TAVORO_APP).toEqual({ version: "v1", files: ["/index.html"] });
  });
});
