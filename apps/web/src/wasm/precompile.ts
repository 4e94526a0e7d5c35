// Compiling a compiled module's code ahead of its load: the entry module starts
// the boot's modules while the main module is still being read, and the load
// then only instantiates what was compiled. Kept apart from the loader so the
// entry module carries nothing else of it.
const compiling = new Map<string, Promise<WebAssembly.Module>>();

/** Starts fetching and compiling the module at `url`, once, for its first load. */
export function precompileModule(url: string): void {
  if (compiling.has(url) || typeof WebAssembly.compileStreaming !== "function") return;
  const module = fetch(url, { credentials: "same-origin" }).then((response) => {
    if (!response.ok) throw new Error(`${url} answered ${response.status}`);
    return WebAssembly.compileStreaming(response);
  });
  // Its load reports any failure, when it loads the module afresh.
  module.catch(() => undefined);
  compiling.set(url, module);
}

/** The module compiled ahead for `url`, handed out once; undefined when none was started. */
export function takePrecompiled(url: string): Promise<WebAssembly.Module> | undefined {
  const module = compiling.get(url);
  compiling.delete(url);
  return module;
}
