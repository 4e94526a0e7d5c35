// Serving the built interface as the desktop shell serves it from its scheme:
// the file for a path, else the path with ".html" or "/index.html", else the
// interface's own index.html (so every route loads the interface), HTML under
// the shell's production security policy.
import { existsSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { HOST_CONFIG } from "./paths.mjs";

export const CONTENT_TYPES = {
  ".css": "text/css",
  ".csv": "text/csv",
  ".html": "text/html",
  ".ico": "image/vnd.microsoft.icon",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".txt": "text/plain",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".gz": "application/gzip",
};

/** The production policy of the desktop program, built from its host configuration. */
export function productionPolicy() {
  const config = JSON.parse(readFileSync(HOST_CONFIG, "utf8"));
  const fill = (source) => source.replace(/\{(\w+)\}/g, (_, name) => config.origins[name] ?? "");
  return config.csp.map((directive) => directive.map(fill).join(" ")).join("; ");
}

export function createAssetServer(distDir, { policy = productionPolicy() } = {}) {
  const root = path.resolve(distDir);
  const lookup = (candidate) => {
    const file = path.resolve(root, `.${candidate}`);
    if (!file.startsWith(`${root}${path.sep}`)) return null;
    return existsSync(file) && statSync(file).isFile() ? file : null;
  };

  return function serve(urlPath) {
    let decoded;
    try {
      decoded = decodeURIComponent(urlPath);
    } catch {
      decoded = urlPath;
    }
    const base = decoded.replace(/\/+$/, "");
    const candidates = [base || "/index.html", `${base}.html`, `${base}/index.html`, "/index.html"];
    for (const candidate of candidates) {
      const file = lookup(candidate);
      if (!file) continue;
      const headers = { "content-type": CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream" };
      if (file.endsWith(".html") && policy) headers["content-security-policy"] = policy;
      return { status: 200, headers, body: readFileSync(file) };
    }
    return { status: 404, headers: { "content-type": "text/plain" }, body: Buffer.from("Not found") };
  };
}
