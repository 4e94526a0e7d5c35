// The harness's host commands without a browser: db_request through the books
// holder's own code in the real engine (JSON and raw bodies, byte replies), and
// the sign-in commands as a test programs them.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { EngineBooks, ReplyReader } from "./engine.mjs";
import { createHostCommands } from "./host.mjs";

const BUSINESS = "hostcheck01";
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]);

function jsonCall(command, args = {}) {
  return {
    method: "POST",
    path: `/ipc/${command}`,
    headers: { "content-type": "application/json" },
    body: Buffer.from(JSON.stringify(args)),
  };
}

function rawCall(headers, body) {
  return {
    method: "POST",
    path: "/ipc/db_request",
    headers: { "content-type": "application/octet-stream", "tavoro-business": BUSINESS, ...headers },
    body,
  };
}

const dbCall = (method, args = []) => jsonCall("db_request", { businessId: BUSINESS, method, args });
const parsed = (answer) => ({ status: answer.status, body: JSON.parse(answer.body) });

// The frame of an attachment: its metadata's length (4 bytes, little-endian), the metadata, the file.
function splitFrame(frame) {
  const length = frame.readUInt32LE(0);
  return { meta: JSON.parse(frame.subarray(4, 4 + length).toString("utf8")), file: frame.subarray(4 + length) };
}

describe("db_request through the books holder's code", () => {
  let root;
  let books;
  let host;

  before(async () => {
    root = await mkdtemp(path.join(tmpdir(), "tavoro-host-test-"));
    books = new EngineBooks({ root });
    host = createHostCommands({ books, booksDirectory: root });
  });

  after(async () => {
    await books?.close();
    await rm(root, { recursive: true, force: true });
  });

  test("an attachment goes in as a raw body and comes back as its frame", async () => {
    const added = parsed(
      await host.handle(rawCall({ "tavoro-method": "addAttachment", "tavoro-mime": "image/png" }, PNG)),
    );
    assert.equal(added.status, 200);
    const shown = await host.handle(dbCall("getAttachment", [added.body.id]));
    assert.equal(shown.contentType, "application/octet-stream");
    const { meta, file } = splitFrame(shown.body);
    assert.deepEqual([meta.id, meta.mime, meta.disposition], [added.body.id, "image/png", "inline"]);
    assert.deepEqual(file, PNG);
    assert.deepEqual(parsed(await host.handle(dbCall("getAttachment", ["no-such-file"]))), { status: 200, body: null });
  });

  test("raw bodies are refused as the shell's intake refuses them", async () => {
    const cases = [
      ["an entry that does not exist", { "tavoro-method": "addAttachment", "tavoro-mime": "image/png", "tavoro-entry": "je%201" }, PNG, "Entry not found"],
      ["an attachment without its type", { "tavoro-method": "addAttachment" }, PNG, "Invalid database request"],
      ["an attachment past 1.5 MB", { "tavoro-method": "addAttachment", "tavoro-mime": "image/png" }, Buffer.alloc(1_572_865), "Attachments can be at most 1.5 MB"],
      ["a method that takes no raw body", { "tavoro-method": "setMeta" }, Buffer.from("{}"), "Invalid database request"],
      ["no method", {}, PNG, "Invalid database request"],
      ["another business's id", { "tavoro-business": "../shop", "tavoro-method": "addAttachment" }, PNG, "Choose a valid business and try again."],
    ];
    for (const [label, headers, body, message] of cases) {
      const answer = parsed(await host.handle(rawCall(headers, body)));
      assert.deepEqual(answer, { status: 400, body: { message, code: "INVALID_INPUT" } }, label);
    }
    assert.equal((await host.handle(dbCall("listModules"))).status, 200, "the engine still answers");
  });

  test("a direct engine call acts for the actor it names", async () => {
    const assistant = { id: "m-1", name: "Akinyi", via: "ai", role: null, permissions: [] };
    const refused = await books.request(BUSINESS, "setMeta", ["checklist.bank", "x"], assistant);
    assert.equal(refused.code, "AI_CEILING");
    assert.equal((await books.request(BUSINESS, "getMeta", ["checklist.bank"])).ok, true);
  });

  test("a book exported and imported back returns to what it held", async () => {
    await host.handle(dbCall("setMeta", ["checklist.bank", "exported"]));
    const exported = await host.handle(dbCall("exportDatabase"));
    assert.equal(exported.contentType, "application/octet-stream");
    assert.equal(exported.body.subarray(0, 16).toString("latin1"), "SQLite format 3\0");
    await host.handle(dbCall("setMeta", ["checklist.bank", "changed"]));

    const status = parsed(await host.handle(rawCall({ "tavoro-method": "importDatabase" }, exported.body)));
    assert.equal(status.status, 200);
    assert.equal(status.body.businessId, BUSINESS);
    assert.equal(parsed(await host.handle(dbCall("getMeta", ["checklist.bank"]))).body, "exported");

    const refused = parsed(await host.handle(rawCall({ "tavoro-method": "importDatabase" }, Buffer.from("SQLite format 3"))));
    assert.equal(refused.body.code, "INVALID_DATABASE");
    assert.equal(parsed(await host.handle(dbCall("getMeta", ["checklist.bank"]))).body, "exported");
  });

  test("books_delete ends the business's engine and removes its book folder", async () => {
    const other = "hostcheck02";
    assert.equal(parsed(await host.handle(jsonCall("db_request", { businessId: other, method: "status", args: [] }))).status, 200);
    assert.equal(existsSync(path.join(root, other, "books.sqlite3")), true);
    assert.deepEqual(parsed(await host.handle(jsonCall("books_delete", { businessId: other }))), { status: 200, body: null });
    assert.equal(existsSync(path.join(root, other)), false);
    assert.equal(existsSync(path.join(root, BUSINESS)), true, "another business's book stays");
    const refused = parsed(await host.handle(jsonCall("books_delete", { businessId: "../hostcheck01" })));
    assert.deepEqual(refused, { status: 400, body: { message: "Choose a valid business and try again.", code: "INVALID_INPUT" } });
  });

  test("the envelope is the engine's to check once it names a business", async () => {
    const answers = await Promise.all([
      host.handle(jsonCall("db_request", { businessId: BUSINESS, method: "status", args: [1, 2, 3, 4, 5] })),
      host.handle(jsonCall("db_request", { businessId: BUSINESS, method: "a-b", args: [] })),
      host.handle(jsonCall("db_request", { businessId: BUSINESS, method: "status", args: [], extra: 1 })),
      host.handle(jsonCall("db_request", { businessId: "Shop", method: "status", args: [] })),
      host.handle(jsonCall("db_request", { method: "status", args: [] })),
    ]);
    assert.deepEqual(
      answers.map((answer) => JSON.parse(answer.body).message),
      [
        "Invalid database request",
        "Invalid database request",
        "Invalid database request",
        "Choose a valid business and try again.",
        "Invalid database request",
      ],
    );
  });
});

describe("the engine's replies", () => {
  test("a byte reply's bytes are read across the chunks they arrive in", () => {
    const replies = [];
    const reader = new ReplyReader((error, reply) => replies.push(error ?? reply));
    const stream = Buffer.concat([
      Buffer.from('{"ok":true,"bytes":5}\n'),
      Buffer.from("ab\nde"),
      Buffer.from('{"ok":true,"result":{"a":"\\n"}}\n{"ok":true,"bytes":0}\n'),
    ]);
    for (let at = 0; at < stream.length; at += 3) reader.push(stream.subarray(at, at + 3));
    assert.deepEqual(replies, [
      { ok: true, bytes: Buffer.from("ab\nde") },
      { ok: true, result: { a: "\n" } },
      { ok: true, bytes: Buffer.alloc(0) },
    ]);
  });

  test("a result reaches the page as the engine wrote it, and reads as its value", async () => {
    // Text that parsing and writing again would change: a whole number written
    // 2.0, an escaped letter, members out of order, a member named like the reply's.
    const texts = ['{"b":2.0,"a":"caf\\u00e9"}', '[{"ok":false,"result":null},1e3]', '"a } b"', "null"];
    const replies = [];
    const reader = new ReplyReader((error, reply) => replies.push(error ?? reply));
    reader.push(Buffer.from(texts.map((text) => `{"ok":true,"result":${text}}\n`).join("")));
    const host = createHostCommands({ books: { holder: async () => replies.shift() }, booksDirectory: "/nowhere" });
    for (const text of texts) {
      const reply = replies[0];
      assert.deepEqual(reply.result, JSON.parse(text));
      const answer = await host.handle(dbCall("stockItems"));
      assert.equal(answer.status, 200);
      assert.equal(answer.contentType, "application/json");
      assert.equal(answer.body, text);
    }
  });
});

describe("the sign-in commands", () => {
  const TOKEN = "session-token-0001";
  const NEWER = "session-token-0002";

  function freshHost() {
    return createHostCommands({ books: null, booksDirectory: "/nowhere" });
  }
  const answer = async (host, command) => parsed(await host.handle(jsonCall(command)));
  const signInFailed = { status: 400, body: { message: "Sign-in didn't finish. Try again.", code: "SIGN_IN" } };
  const keychain = { status: 400, body: { message: "Unlock your system keychain and try again.", code: "KEYCHAIN_UNAVAILABLE" } };

  test("signed out, a sign-in fails as one the user never finished", async () => {
    const host = freshHost();
    assert.deepEqual(await answer(host, "native_auth_token"), { status: 200, body: null });
    assert.deepEqual(await answer(host, "native_sign_in"), signInFailed);
  });

  test("a sign-in stores its token, a second replaces it, and sign-out forgets it", async () => {
    const host = freshHost();
    host.auth.signInWith({ token: TOKEN });
    assert.deepEqual(await answer(host, "native_sign_in"), { status: 200, body: null });
    assert.deepEqual(await answer(host, "native_auth_token"), { status: 200, body: TOKEN });
    assert.deepEqual(await answer(host, "native_sign_in"), { status: 200, body: null });
    assert.deepEqual(host.auth.revoked, [], "the same token again is not revoked");
    host.auth.signInWith({ token: NEWER });
    await answer(host, "native_sign_in");
    assert.deepEqual(host.auth.revoked, [TOKEN]);
    assert.deepEqual(await answer(host, "native_sign_out"), { status: 200, body: null });
    assert.deepEqual(await answer(host, "native_auth_token"), { status: 200, body: null });
    assert.deepEqual(host.auth.revoked, [TOKEN, NEWER]);
  });

  test("a sign-in fails as programmed and leaves the session as it was", async () => {
    const cases = [
      [{ token: "short" }, signInFailed],
      [{ token: `${TOKEN}/x` }, signInFailed],
      [{ fail: "KEYCHAIN_UNAVAILABLE" }, keychain],
      [{ fail: "FILE_ACCESS" }, { status: 400, body: { message: "Tavoro could not access this file. Check its permissions and try again.", code: "FILE_ACCESS" } }],
    ];
    for (const [outcome, expected] of cases) {
      const host = freshHost();
      host.auth.token = TOKEN;
      host.auth.signInWith(outcome);
      assert.deepEqual(await answer(host, "native_sign_in"), expected, JSON.stringify(outcome));
      assert.equal(host.auth.token, TOKEN);
    }
    assert.throws(() => freshHost().auth.signInWith({ fail: "CANCELLED" }));
  });

  test("only the newest waiting sign-in can finish; a sign-out ends a waiting one", async () => {
    const host = freshHost();
    host.auth.signInWith("wait");
    const first = answer(host, "native_sign_in");
    const second = answer(host, "native_sign_in");
    assert.deepEqual(await first, signInFailed);
    assert.equal(host.auth.waitingSignIns, 1);
    host.auth.finishSignIn({ token: TOKEN });
    assert.deepEqual(await second, { status: 200, body: null });
    assert.equal(host.auth.token, TOKEN);

    const third = answer(host, "native_sign_in");
    await answer(host, "native_sign_out");
    assert.deepEqual(await third, signInFailed);
    assert.equal(host.auth.token, null);
  });

  test("a failing credential store fails the token read and the sign-out once", async () => {
    const host = freshHost();
    host.auth.token = TOKEN;
    host.auth.failNext("native_auth_token", "KEYCHAIN_UNAVAILABLE");
    assert.deepEqual(await answer(host, "native_auth_token"), keychain);
    assert.deepEqual(await answer(host, "native_auth_token"), { status: 200, body: TOKEN });
    host.auth.failNext("native_sign_out", "KEYCHAIN_UNAVAILABLE");
    assert.deepEqual(await answer(host, "native_sign_out"), keychain);
    assert.equal(host.auth.token, TOKEN, "still signed in");
    assert.deepEqual(host.auth.revoked, []);
    assert.throws(() => host.auth.failNext("native_auth_token", "SIGN_IN"));

    host.auth.signInWith("wait");
    const waiting = answer(host, "native_sign_in");
    host.auth.reset();
    assert.deepEqual(await waiting, signInFailed);
    assert.deepEqual([host.auth.token, host.auth.revoked, host.auth.waitingSignIns], [null, [], 0]);
    assert.deepEqual(await answer(host, "native_sign_in"), signInFailed, "the default outcome again");
  });
});
