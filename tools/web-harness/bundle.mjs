// One file of the interface bundled on its own for a page, for tests and
// benchmarks of code that no screen of the build imports yet: its exports become
// `window[name]` once the script is added (page.addScriptTag, with the harness
// started with `policy: false`). `modules` replaces imports by their exact text
// with module source of one's own (the compiled modules' asset addresses, say).
import { createRequire } from "node:module";
import path from "node:path";
import { REPO_ROOT } from "./paths.mjs";

const WEB = path.join(REPO_ROOT, "apps", "web");

export async function bundleForPage(file, { name, modules = {} }) {
  const { build } = await import(createRequire(path.join(WEB, "package.json")).resolve("vite"));
  const replaced = (id) => `\0bundle-for-page:${id}`;
  const out = await build({
    root: WEB,
    configFile: false,
    logLevel: "warn",
    resolve: { alias: { "@": path.join(WEB, "src") } },
    plugins: [
      {
        name: "bundle-for-page",
        enforce: "pre",
        resolveId: (id) => (Object.hasOwn(modules, id) ? replaced(id) : null),
        load(id) {
          const text = Object.keys(modules).find((key) => replaced(key) === id);
          return text === undefined ? null : modules[text];
        },
      },
    ],
    build: { write: false, minify: false, lib: { entry: path.join(WEB, file), formats: ["iife"], name } },
  });
  const chunk = (Array.isArray(out) ? out : [out]).flatMap((result) => result.output).find((f) => f.type === "chunk");
  if (!chunk) throw new Error(`${file} did not bundle.`);
  return chunk.code;
}
