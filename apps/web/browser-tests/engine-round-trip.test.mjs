// The built interface in Chromium reaches the real engine through the desktop
// host transport: an empty book answers its status and module list, keeps what
// a write stored, and refuses an unknown request as the engine does; the books
// holder's own methods and the sign-in commands answer as the shell's do.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, test } from "node:test";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import "./keep-failures.mjs";

const BUSINESS = "roundtrip0001";
let harness;

before(async () => {
  harness = await startHarness();
});

after(async () => {
  await harness?.close();
});

// Runs in the page: one db_request over the page's own /ipc/ transport.
function callEngine(page, method, args = []) {
  return page.evaluate(
    async ([businessId, method, args]) => {
      const response = await fetch("/ipc/db_request", {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ businessId, method, args }),
      });
      return { status: response.status, body: await response.json() };
    },
    [BUSINESS, method, args],
  );
}

test("the page, in the desktop host, gets the real engine's answers for an empty book", async () => {
  const page = await harness.openPage("/");
  assert.equal(await page.title(), "Tavoro");
  assert.equal(await page.evaluate(() => typeof globalThis.tavoroHost), "object");

  const status = await callEngine(page, "status");
  assert.equal(status.status, 200);
  assert.deepEqual({ ...status.body, sqliteVersion: typeof status.body.sqliteVersion }, {
    businessId: BUSINESS,
    ready: true,
    lockedByOtherTab: false,
    storage: "native",
    sqliteVersion: "string",
    company: null,
    error: null,
  });

  const modules = await callEngine(page, "listModules");
  assert.equal(modules.status, 200);
  assert.deepEqual(modules.body, (await harness.books.request(BUSINESS, "listModules")).result);
  assert.ok(modules.body.length > 0 && modules.body.every((module) => typeof module.id === "string"));
  assert.ok(existsSync(harness.books.bookPath(BUSINESS)), "the book is a file in the temporary folder");

  const stored = await callEngine(page, "setMeta", ["checklist.dismissed", '{"at":"2025-01-01"}']);
  assert.equal(stored.status, 200);
  assert.deepEqual((await callEngine(page, "getMeta", ["checklist.dismissed"])).body, '{"at":"2025-01-01"}');

  assert.deepEqual(await callEngine(page, "noSuchMethod"), {
    status: 400,
    body: { message: "Unknown database request", code: "INVALID_INPUT" },
  });
  assert.deepEqual(page.problems, []);
});

test("the other host commands answer as the shell's do", async () => {
  const page = await harness.openPage("/settings/businesses");
  const answers = await page.evaluate(async () => {
    const call = async (command, body) => {
      const response = await fetch(`/ipc/${command}`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body,
      });
      return [response.status, await response.text()];
    };
    return {
      version: await call("app_version", "{}"),
      unknown: await call("download_chunk", "{}"),
      notAnObject: await call("first_paint", "[1]"),
      badBusiness: await call("db_request", '{"businessId":"../etc","method":"status","args":[]}'),
    };
  });
  assert.deepEqual(answers.version, [200, '"0.3.0"']);
  assert.equal(answers.unknown[0], 404);
  assert.equal(answers.notAnObject[0], 422);
  assert.deepEqual(JSON.parse(answers.badBusiness[1]), {
    message: "Choose a valid business and try again.",
    code: "INVALID_INPUT",
  });
  assert.ok(await page.locator("#root").count(), "any route loads the interface");
});

test("the books holder's own methods answer the page as the shell's do", async () => {
  const page = await harness.openPage("/");
  const answers = await page.evaluate(async (businessId) => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]);
    const raw = async (headers, body) => {
      const response = await fetch("/ipc/db_request", {
        method: "POST",
        headers: { "content-type": "application/octet-stream", "tavoro-business": businessId, ...headers },
        body,
      });
      return { status: response.status, body: await response.json() };
    };
    const call = (method, args = []) =>
      fetch("/ipc/db_request", {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ businessId, method, args }),
      });
    const added = await raw({ "tavoro-method": "addAttachment", "tavoro-mime": "image/png" }, png);
    const shown = await call("getAttachment", [added.body.id]);
    const frame = new Uint8Array(await shown.arrayBuffer());
    const metaLength = new DataView(frame.buffer).getUint32(0, true);
    const exported = await call("exportDatabase");
    const image = new Uint8Array(await exported.arrayBuffer());
    const imported = await raw({ "tavoro-method": "importDatabase" }, image);
    return {
      added: added.status,
      shownType: shown.headers.get("content-type"),
      meta: JSON.parse(new TextDecoder().decode(frame.subarray(4, 4 + metaLength))),
      file: [...frame.subarray(4 + metaLength)],
      header: new TextDecoder().decode(image.subarray(0, 15)),
      imported,
    };
  }, BUSINESS);
  assert.equal(answers.added, 200);
  assert.equal(answers.shownType, "application/octet-stream");
  assert.equal(answers.meta.disposition, "inline");
  assert.deepEqual(answers.file, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]);
  assert.equal(answers.header, "SQLite format 3");
  assert.equal(answers.imported.status, 200);
  assert.equal(answers.imported.body.businessId, BUSINESS);
  assert.deepEqual(page.problems, []);
});

test("the sign-in commands answer as the test programs them", async () => {
  harness.host.auth.reset();
  harness.host.auth.signInWith({ token: "browser-session-0001" });
  const page = await harness.openPage("/");
  const answers = await page.evaluate(async () => {
    const call = async (command) => {
      const response = await fetch(`/ipc/${command}`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: "{}",
      });
      return [response.status, await response.json()];
    };
    return [await call("native_sign_in"), await call("native_auth_token"), await call("native_sign_out"), await call("native_auth_token")];
  });
  assert.deepEqual(answers, [
    [200, null],
    [200, "browser-session-0001"],
    [200, null],
    [200, null],
  ]);
  assert.deepEqual(harness.host.auth.revoked, ["browser-session-0001"]);
});
