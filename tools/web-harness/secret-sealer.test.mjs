// The harness's secret_seal / secret_open through its host commands, as the page calls them.
import assert from "node:assert/strict";
import { test } from "node:test";
import { createHostCommands } from "./host.mjs";

const call = async (host, command, args) => {
  const answer = await host.handle({
    method: "POST",
    path: `/ipc/${command}`,
    headers: { "content-type": "application/json" },
    body: Buffer.from(JSON.stringify(args)),
  });
  return { status: answer.status, body: JSON.parse(answer.body) };
};

test("seals per harness and opens only for the same business and key", async () => {
  const host = createHostCommands({ books: null, booksDirectory: "/tmp" });
  const names = { businessId: "biz12345", metaKey: "backup.secret" };
  const { body } = await call(host, "secret_seal", { ...names, plain: "river stone lamp" });
  assert.equal(typeof body.sealed, "string");
  assert.ok(!Buffer.from(body.sealed, "base64").toString("latin1").includes("river"));
  assert.deepEqual((await call(host, "secret_open", { ...names, sealed: body.sealed })).body, {
    plain: "river stone lamp",
  });
  const elsewhere = createHostCommands({ books: null, booksDirectory: "/tmp" });
  for (const [who, businessId] of [
    [elsewhere, names.businessId],
    [host, "other1234"],
  ]) {
    const opened = await call(who, "secret_open", { ...names, businessId, sealed: body.sealed });
    assert.deepEqual(opened.body, { plain: null });
  }
  const refused = await call(host, "secret_seal", { ...names, metaKey: "sync.key", plain: "x" });
  assert.equal(refused.status, 400);
  assert.equal(refused.body.code, "INVALID_INPUT");
});

test("a locked keychain refuses both commands with the shell's code, and opens again once unlocked", async () => {
  const host = createHostCommands({ books: null, booksDirectory: "/tmp" });
  const names = { businessId: "biz12345", metaKey: "backup.secret" };
  const { body } = await call(host, "secret_seal", { ...names, plain: "river stone lamp" });
  host.secrets.lock();
  for (const [command, args] of [
    ["secret_seal", { ...names, plain: "x" }],
    ["secret_open", { ...names, sealed: body.sealed }],
  ]) {
    assert.deepEqual(await call(host, command, args), {
      status: 400,
      body: { code: "KEYCHAIN_UNAVAILABLE", message: "Unlock your system keychain and try again." },
    });
  }
  host.secrets.lock(false);
  assert.equal((await call(host, "secret_open", { ...names, sealed: body.sealed })).body.plain, "river stone lamp");
});
