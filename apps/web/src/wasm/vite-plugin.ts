// The web build's side of the compiled modules: "@wasm-build" names the wasm
// build folder, whose .wasm files the page imports with "?url" so Vite emits
// them as hashed assets; a web build without them stops and says how to make them.
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { type Plugin, searchForWorkspaceRoot } from "vite";

export const WASM_BUILD_DIR = resolve(dirname(fileURLToPath(import.meta.url)), "../../../../build/wasm");
export const WASM_MODULE_FILES = [
  "tavoro_wasm_bg.wasm",
  "tavoro_db_helpers_bg.wasm",
  "tavoro_importers_bg.wasm",
  "tavoro_sealing_bg.wasm",
  "tavoro_db_wasm_bg.wasm.gz",
] as const;

export function missingWasmModules(dir: string = WASM_BUILD_DIR): string[] {
  return WASM_MODULE_FILES.filter((file) => !existsSync(join(dir, file)));
}

export function tavoroWasmModules(dir: string = WASM_BUILD_DIR): Plugin[] {
  return [
    {
      name: "tavoro-wasm-modules",
      config: () => ({
        resolve: { alias: { "@wasm-build": dir } },
        // The dev server may read the modules from outside the interface's folder.
        server: { fs: { allow: [searchForWorkspaceRoot(process.cwd()), dir] } },
      }),
    },
    {
      name: "tavoro-wasm-modules-check",
      apply: "build",
      buildStart() {
        const missing = missingWasmModules(dir);
        if (missing.length > 0) {
          this.error(
            `The engine's compiled modules are missing (${missing.join(", ")} in ${dir}). ` +
              "Build them first with scripts/build.sh wasm, then run the web build again.",
          );
        }
      },
    },
  ];
}
