// The web build's own files, added only when the interface is built for a
// plain web server (`vite build --mode web`): the static host's header rules
// and the service worker with its engine cache and the list of the files it
// keeps for offline use. The desktop build carries none.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin, Rollup } from "vite";
import { WEB_BUILD_MODE } from "../src/base/build-mode.ts";
import { headersFile, webPolicy, type HostConfig } from "./headers.ts";

const HOST_CONFIG = fileURLToPath(new URL("../../desktop/host-config.json", import.meta.url));
const SERVICE_WORKER = "sw.js";
const SERVICE_WORKER_PARTS = ["sw-engine.js", "sw-app.js"] as const;
// The engine module keeps its own cache (decompressed, by the engine worker),
// and the header rules are the host's, not the page's.
const NOT_KEPT = [/\.wasm-[^/]*\.gz$/, /^_headers$/, /\.map$/];

export interface AppFiles {
  version: string;
  files: string[];
}

function publicFiles(dir: string, under = ""): { name: string; bytes: Buffer }[] {
  let entries;
  try {
    entries = readdirSync(path.join(dir, under), { withFileTypes: true });
  } catch {
    return [];
  }
  return entries.flatMap((entry) => {
    const name = under ? `${under}/${entry.name}` : entry.name;
    return entry.isDirectory() ? publicFiles(dir, name) : [{ name, bytes: readFileSync(path.join(dir, name)) }];
  });
}

/** The files the service worker keeps, as page paths, and a version that changes with any of their bytes. */
export function appFiles(bundle: Rollup.OutputBundle, publicDir: string): AppFiles {
  const kept = [
    ...Object.values(bundle).map((item) => ({
      name: item.fileName,
      bytes: item.type === "chunk" ? item.code : item.source,
    })),
    ...publicFiles(publicDir),
  ]
    .filter(({ name }) => !NOT_KEPT.some((pattern) => pattern.test(name)))
    .sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const hash = createHash("sha256");
  for (const { name, bytes } of kept) hash.update(name).update("\0").update(bytes).update("\0");
  return { version: hash.digest("hex").slice(0, 16), files: kept.map(({ name }) => `/${name}`) };
}

/** The service worker's text: the build's file list, then the worker itself. */
export function serviceWorkerSource(files: AppFiles, worker: string): string {
  return `"use strict";\nself.TAVORO_APP = ${JSON.stringify(files)};\n${worker}`;
}

export function tavoroWebBuild(): Plugin {
  let web = false;
  let publicDir = "";
  return {
    name: "tavoro-web-build",
    apply: "build",
    // After the boot page is written, so the kept files hold it.
    enforce: "post",
    configResolved(config) {
      web = config.mode === WEB_BUILD_MODE;
      publicDir = config.publicDir;
    },
    generateBundle(_options, bundle) {
      if (!web) return;
      const files = appFiles(bundle, publicDir);
      const config = JSON.parse(readFileSync(HOST_CONFIG, "utf8")) as HostConfig;
      this.emitFile({ type: "asset", fileName: "_headers", source: headersFile(webPolicy(config)) });
      const worker = readFileSync(new URL(`./${SERVICE_WORKER}`, import.meta.url), "utf8");
      this.emitFile({ type: "asset", fileName: SERVICE_WORKER, source: serviceWorkerSource(files, worker) });
      for (const file of SERVICE_WORKER_PARTS) {
        this.emitFile({ type: "asset", fileName: file, source: readFileSync(new URL(`./${file}`, import.meta.url)) });
      }
    },
  };
}
