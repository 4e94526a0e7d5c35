// The web build's own files, added only when the interface is built for a
// plain web server (`vite build --mode web`): the static host's header rules
// and the service worker with its engine cache. The desktop build carries none.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import { WEB_BUILD_MODE } from "../src/base/build-mode";
import { headersFile, webPolicy, type HostConfig } from "./headers";

const HOST_CONFIG = fileURLToPath(new URL("../../desktop/host-config.json", import.meta.url));
const SERVICE_WORKER_FILES = ["sw.js", "sw-engine.js"] as const;

export function tavoroWebBuild(): Plugin {
  let web = false;
  return {
    name: "tavoro-web-build",
    apply: "build",
    configResolved(config) {
      web = config.mode === WEB_BUILD_MODE;
    },
    generateBundle() {
      if (!web) return;
      const config = JSON.parse(readFileSync(HOST_CONFIG, "utf8")) as HostConfig;
      this.emitFile({ type: "asset", fileName: "_headers", source: headersFile(webPolicy(config)) });
      for (const file of SERVICE_WORKER_FILES) {
        this.emitFile({ type: "asset", fileName: file, source: readFileSync(new URL(`./${file}`, import.meta.url)) });
      }
    },
  };
}
