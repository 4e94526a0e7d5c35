// Test support: serves the real compiled modules from the wasm build folder
// through a stand-in fetch, as a server would, so the loaders run unchanged.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { vi } from "vitest";
import { WASM_BUILD_DIR, WASM_MODULE_FILES } from "./vite-plugin";

export const TEST_MODULE_URLS = {
  coreModuleUrl: "/assets/tavoro_wasm_bg.wasm",
  helpersModuleUrl: "/assets/tavoro_db_helpers_bg.wasm",
  importersModuleUrl: "/assets/tavoro_importers_bg.wasm",
  sealingModuleUrl: "/assets/tavoro_sealing_bg.wasm",
};

export function builtModuleBytes(file: string): Uint8Array<ArrayBuffer> {
  const path = join(WASM_BUILD_DIR, file);
  if (!existsSync(path)) {
    throw new Error(`${path} is missing: build the engine modules first with scripts/build.sh wasm`);
  }
  return new Uint8Array(readFileSync(path));
}

export function wasmResponse(bytes: Uint8Array<ArrayBuffer>, contentType = "application/wasm"): Response {
  return new Response(bytes, { headers: { "content-type": contentType } });
}

/** Answers the test URLs with the built modules; returns the stand-in fetch to inspect calls. */
export function serveBuiltModules(contentType = "application/wasm") {
  const fetchStandIn = vi.fn(async (url: string) => {
    const file = WASM_MODULE_FILES.find((name) => url.endsWith(`/${name}`));
    if (!file) return new Response("not found", { status: 404 });
    return wasmResponse(builtModuleBytes(file), contentType);
  });
  vi.stubGlobal("fetch", fetchStandIn);
  return fetchStandIn;
}
