// The static server of the web build over a small built folder of its own:
// header rules, content types, the route fallback, and paths that try to leave
// the folder.
import assert from "node:assert/strict";
import { mkdtemp, mkdir, rm, symlink, writeFile } from "node:fs/promises";
import { request } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { gzipSync } from "node:zlib";
import { headersFor, parseHeaderRules, startStaticServer } from "./serve.mjs";

const HEADERS = `/*
  X-Frame-Options: DENY
  Cache-Control: no-store
/assets/*
  Cache-Control: public, max-age=31536000, immutable
/assets/*.wasm
  Content-Type: application/wasm
/sw.js
  Cache-Control: no-cache
`;
const WASM = Buffer.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);
const GZIPPED = gzipSync(WASM);

let outside;
let root;
let server;

/** A raw GET (the path sent exactly as written) answering status, headers and body. */
function get(pathname, method = "GET") {
  return new Promise((resolve, reject) => {
    const call = request({ host: "127.0.0.1", port: server.port, path: pathname, method }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    call.on("error", reject);
    call.end();
  });
}

before(async () => {
  outside = await mkdtemp(path.join(tmpdir(), "tavoro-web-static-"));
  root = path.join(outside, "dist-web");
  await mkdir(path.join(root, "assets"), { recursive: true });
  await writeFile(path.join(root, "index.html"), "<!doctype html><title>Tavoro</title>");
  await writeFile(path.join(root, "_headers"), HEADERS);
  await writeFile(path.join(root, "sw.js"), "self.importScripts('/sw-engine.js');");
  await writeFile(path.join(root, "assets", "startup-1a2b.js"), "export {};");
  await writeFile(path.join(root, "assets", "tavoro_db_wasm_bg-9f8e.wasm"), WASM);
  await writeFile(path.join(root, "assets", "tavoro_db_wasm_bg.wasm-9f8e.gz"), GZIPPED);
  await writeFile(path.join(outside, "secret.txt"), "not for the web");
  await symlink(path.join(outside, "secret.txt"), path.join(root, "assets", "link.txt"));
  server = await startStaticServer({ root });
});

after(async () => {
  await server?.close();
  await rm(outside, { recursive: true, force: true });
});

describe("the static server of the web build", () => {
  test("applies the header rules in order, a later rule overriding an earlier one", async () => {
    const page = await get("/");
    assert.equal(page.status, 200);
    assert.equal(page.headers["content-type"], "text/html");
    assert.equal(page.headers["x-frame-options"], "DENY");
    assert.equal(page.headers["cache-control"], "no-store");
    const script = await get("/assets/startup-1a2b.js");
    assert.equal(script.headers["content-type"], "text/javascript");
    assert.equal(script.headers["cache-control"], "public, max-age=31536000, immutable");
    assert.equal(script.headers["x-frame-options"], "DENY");
    assert.equal((await get("/sw.js")).headers["cache-control"], "no-cache");
  });

  test("serves the engine as application/wasm, and its .gz as bytes the worker decompresses itself", async () => {
    const wasm = await get("/assets/tavoro_db_wasm_bg-9f8e.wasm");
    assert.equal(wasm.headers["content-type"], "application/wasm");
    assert.deepEqual(wasm.body, WASM);
    const gz = await get("/assets/tavoro_db_wasm_bg.wasm-9f8e.gz");
    assert.equal(gz.status, 200);
    assert.equal(gz.headers["content-type"], "application/gzip");
    assert.equal(gz.headers["content-encoding"], undefined);
    assert.deepEqual(gz.body, GZIPPED);
    const head = await get("/assets/tavoro_db_wasm_bg.wasm-9f8e.gz", "HEAD");
    assert.equal(head.headers["content-length"], String(GZIPPED.length));
    assert.equal(head.body.length, 0);
  });

  test("answers the boot page for the application's routes, and 404 for a missing file", async () => {
    for (const route of ["/setup", "/invoices/abc123/edit", "/settings/backups?tab=cloud", "/assets/"]) {
      const page = await get(route);
      assert.equal(page.status, 200, route);
      assert.match(page.body.toString(), /<title>Tavoro<\/title>/, route);
      assert.equal(page.headers["x-frame-options"], "DENY", route);
    }
    for (const missing of ["/assets/gone-1234.js", "/favicon.ico", "/_headers"]) {
      assert.equal((await get(missing)).status, 404, missing);
    }
  });

  test("refuses every path that would leave the folder", async () => {
    for (const escape of [
      "/../secret.txt",
      "/assets/../../secret.txt",
      "/%2e%2e/secret.txt",
      "/assets/..%2f..%2fsecret.txt",
      "/assets/%2e%2e%5c%2e%2e%5csecret.txt",
      "/assets/link.txt",
      "/%00index.html",
      "/%E0%A4%A",
    ]) {
      const answer = await get(escape);
      assert.equal(answer.status, 400, escape);
      assert.doesNotMatch(answer.body.toString(), /not for the web/, escape);
    }
  });

  test("serves only reads, and only on the loopback interface", async () => {
    const posted = await new Promise((resolve, reject) => {
      const call = request({ host: "127.0.0.1", port: server.port, path: "/", method: "POST" }, resolve);
      call.on("error", reject);
      call.end("x");
    });
    posted.resume();
    assert.equal(posted.statusCode, 405);
    await assert.rejects(startStaticServer({ root, host: "0.0.0.0" }), /loopback interface only/);
    await assert.rejects(startStaticServer({ root: outside }), /holds no index\.html/);
  });
});

test("header rules: a splat matches any rest of the path, and a line without a rule is refused", () => {
  const rules = parseHeaderRules("# comment\n/assets/*.wasm\n  Content-Type: application/wasm\n/a.b\n  X: 1\n");
  assert.deepEqual(headersFor(rules, "/assets/deep/engine-1.wasm"), { "content-type": "application/wasm" });
  assert.deepEqual(headersFor(rules, "/assets/engine.wasm.gz"), {});
  assert.deepEqual(headersFor(rules, "/aXb"), {}, "a dot is a dot");
  assert.throws(() => parseHeaderRules("  X-Frame-Options: DENY\n"), /has no path/);
});
