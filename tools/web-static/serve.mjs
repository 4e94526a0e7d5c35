#!/usr/bin/env node
// A plain static web server for the web build (apps/web/dist-web), as a static
// host would serve it: the header rules of its "/_headers" file applied to
// every answer, each file's own content type (a .gz file as bytes, with no
// Content-Encoding, so the engine worker sniffs and decompresses it itself),
// and the boot page for any other path of the application's routes. It listens
// on the loopback interface only and never answers a file outside its folder.
//
//   node tools/web-static/serve.mjs [--root DIR] [--port N]
import { createReadStream, existsSync, readFileSync, realpathSync, statSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { CONTENT_TYPES } from "../web-harness/serve.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const DEFAULT_ROOT = path.resolve(HERE, "..", "..", "apps", "web", "dist-web");
const HEADERS_FILE = "_headers";
const LOOPBACK = new Set(["127.0.0.1", "::1", "localhost"]);

/** The rules of a "/_headers" file: each path pattern with its header lines, in file order. */
export function parseHeaderRules(text) {
  const rules = [];
  for (const line of text.split(/\r?\n/)) {
    if (line.trim() === "" || line.trim().startsWith("#")) continue;
    if (!/^\s/.test(line)) {
      const pattern = line.trim();
      const shape = pattern
        .split("*")
        .map((part) => part.replace(/[.+?^${}()|[\]\\]/g, "\\$&"))
        .join(".*");
      rules.push({ pattern, match: new RegExp(`^${shape}$`), headers: [] });
      continue;
    }
    const rule = rules.at(-1);
    const colon = line.indexOf(":");
    if (!rule || colon < 0) throw new Error(`The header rule line "${line.trim()}" has no path or no name.`);
    rule.headers.push([line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim()]);
  }
  return rules;
}

/** The headers of every rule whose pattern matches `urlPath`; a later rule overrides an earlier one. */
export function headersFor(rules, urlPath) {
  const headers = {};
  for (const rule of rules) {
    if (!rule.match.test(urlPath)) continue;
    for (const [name, value] of rule.headers) headers[name] = value;
  }
  return headers;
}

/**
 * The file a request path names inside `root`, or why there is none: "refused"
 * for a path that is not a clean path under the folder, "missing" otherwise.
 */
export function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return { refused: true };
  }
  if (!decoded.startsWith("/") || decoded.includes("\0") || decoded.includes("\\")) return { refused: true };
  if (decoded.split("/").some((part) => part === ".." || part === ".")) return { refused: true };
  const wanted = path.join(root, path.posix.normalize(decoded));
  if (wanted !== root && !wanted.startsWith(`${root}${path.sep}`)) return { refused: true };
  const file = wanted === root || decoded.endsWith("/") ? path.join(wanted, "index.html") : wanted;
  if (!existsSync(file) || !statSync(file).isFile()) return { missing: true };
  // A link inside the folder must not lead out of it.
  const real = realpathSync(file);
  if (!real.startsWith(`${realpathSync(root)}${path.sep}`)) return { refused: true };
  return { file: real };
}

// A path whose last part has no extension is one of the application's routes.
function isAppRoute(urlPath) {
  return !path.posix.basename(urlPath).includes(".");
}

/**
 * Starts the server on the loopback interface. Options: `root` (the built
 * folder; default apps/web/dist-web), `port` (0 for any free one), `host`
 * (a loopback address). Answers `{origin, port, close()}`.
 */
export async function startStaticServer({ root = DEFAULT_ROOT, port = 0, host = "127.0.0.1" } = {}) {
  if (!LOOPBACK.has(host)) throw new Error(`The static server listens on the loopback interface only, not ${host}.`);
  if (!existsSync(path.join(root, "index.html"))) {
    throw new Error(`${path.resolve(root)} holds no index.html: build it with npm run build in apps/web.`);
  }
  const folder = realpathSync(path.resolve(root));
  const index = path.join(folder, "index.html");
  const headersPath = path.join(folder, HEADERS_FILE);
  const rules = existsSync(headersPath) ? parseHeaderRules(readFileSync(headersPath, "utf8")) : [];

  const server = createServer((request, response) => {
    const urlPath = (request.url ?? "/").split(/[?#]/)[0];
    const plain = (status, text) => {
      response.writeHead(status, { "content-type": "text/plain; charset=utf-8" });
      response.end(request.method === "HEAD" ? undefined : text);
    };
    if (request.method !== "GET" && request.method !== "HEAD") return plain(405, "Only GET and HEAD are served.");
    const found = resolveInside(folder, urlPath);
    if (found.refused) return plain(400, "The path is not a file of this site.");
    // The header rules are the host's own configuration, not a page of the site.
    if (found.file === headersPath) return plain(404, "Not found");
    let file = found.file;
    if (!file && isAppRoute(urlPath)) file = index;
    if (!file) return plain(404, "Not found");
    const type = CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream";
    response.writeHead(200, {
      "content-type": type,
      "content-length": statSync(file).size,
      ...headersFor(rules, urlPath),
    });
    if (request.method === "HEAD") return response.end();
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  const bound = server.address().port;
  const origin = `http://${host.includes(":") ? `[${host}]` : host}:${bound}`;
  return {
    origin,
    port: bound,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

function option(args, name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && args[at + 1] !== undefined ? args[at + 1] : fallback;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const server = await startStaticServer({
    root: option(args, "--root", DEFAULT_ROOT),
    port: Number(option(args, "--port", "4173")),
  });
  console.log(`Serving ${path.resolve(option(args, "--root", DEFAULT_ROOT))} at ${server.origin}/`);
}
