// Where the page finds the compiled modules: the web build takes them from the
// wasm build folder (alias @wasm-build, see vite-plugin.ts) and emits them as
// hashed assets, /assets/tavoro_wasm_bg-<hash>.wasm,
// /assets/tavoro_db_helpers_bg-<hash>.wasm and so on; the browser engine travels
// gzipped, as /assets/tavoro_db_wasm_bg.wasm-<hash>.gz.
import coreModuleUrl from "@wasm-build/tavoro_wasm_bg.wasm?url";
import helpersModuleUrl from "@wasm-build/tavoro_db_helpers_bg.wasm?url";
import importersModuleUrl from "@wasm-build/tavoro_importers_bg.wasm?url";
import sealingModuleUrl from "@wasm-build/tavoro_sealing_bg.wasm?url";
import engineModuleUrl from "@wasm-build/tavoro_db_wasm_bg.wasm.gz?url";

export { coreModuleUrl, engineModuleUrl, helpersModuleUrl, importersModuleUrl, sealingModuleUrl };
