// The eTIMS commands of the harness as the shell's transport carries them: not set
// up until a test scripts them, then pages by cursor, the first answer per invoice
// kept, item codes and KRA's lists.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { createHostCommands } from "./host.mjs";

const call = async (host, command, args = {}) => {
  const answer = await host.handle({ method: "POST", path: `/ipc/${command}`, headers: { "content-type": "application/json" }, body: Buffer.from(JSON.stringify(args)) });
  return { status: answer.status, body: JSON.parse(answer.body) };
};

describe("the scripted eTIMS commands", () => {
  test("answer that eTIMS is not set up until a test scripts them", async () => {
    const host = createHostCommands({ books: null, booksDirectory: "/nowhere" });
    for (const command of ["etims_purchases", "etims_accept_purchase", "etims_register_item", "etims_codes"]) {
      assert.deepEqual(await call(host, command), { status: 400, body: { code: "NOT_CONFIGURED", message: "eTIMS isn't set up on this computer yet." } });
    }
  });

  test("serve pages by cursor, refuse a cursor that is no time, and keep the first answer on an invoice", async () => {
    const host = createHostCommands({ books: null, booksDirectory: "/nowhere" });
    const first = { items: [{ id: "A" }], nextCursor: "20260520000001", since: "20260520000000" };
    const second = { items: [{ id: "B" }] };
    host.etims.script({ pages: [first, second] });
    assert.deepEqual((await call(host, "etims_purchases")).body, first);
    assert.deepEqual((await call(host, "etims_purchases", { cursor: "20260520000001" })).body, second);
    assert.deepEqual(await call(host, "etims_purchases", { cursor: "tomorrow" }), { status: 400, body: { code: "INVALID_INPUT", message: "The purchase cursor is not valid." } });

    const purchase = { id: "A", lines: [] };
    assert.deepEqual((await call(host, "etims_accept_purchase", { purchase, accept: true, date: "2026-05-20" })).body, { id: "A", status: "accepted" });
    assert.deepEqual((await call(host, "etims_accept_purchase", { purchase, accept: false })).body, { id: "A", status: "accepted" });
    assert.equal(host.etims.accepted.get("A").input.accept, true);
    assert.deepEqual(await call(host, "etims_accept_purchase", { purchase: { id: "B" }, accept: true }), { status: 400, body: { code: "INVALID_INPUT", message: "Check the eTIMS details and try again." } });
  });

  test("register items with the scripted code, fail once when told to, and answer KRA's lists", async () => {
    const host = createHostCommands({ books: null, booksDirectory: "/nowhere" });
    host.etims.script({ itemCode: (input) => `KE2NTU${input.name.length.toString().padStart(7, "0")}` });
    const item = { name: "Sugar", itemClassCode: "50161800", packagingUnit: "NT", quantityUnit: "KG", taxType: "B", kind: "goods", unitPrice: 0 };
    host.etims.failNext("etims_register_item", { code: "KRA_REJECTED", message: "KRA didn't accept this." });
    assert.deepEqual(await call(host, "etims_register_item", item), { status: 400, body: { code: "KRA_REJECTED", message: "KRA didn't accept this." } });
    assert.deepEqual((await call(host, "etims_register_item", item)).body, { itemCode: "KE2NTU0000005" });
    assert.equal(host.etims.registered.length, 1);
    assert.ok((await call(host, "etims_codes")).body.itemClasses.length > 0);
  });
});

describe("the eTIMS commands routed to the desktop's command bodies", () => {
  test("reach the given host with its body, the ledger's address in place of the service's, and answer its failures as payloads", async () => {
    const seen = [];
    const agent = {
      apiBase: "https://127.0.0.1:4443",
      run: async (command, body) => {
        seen.push([command, body]);
        if (command === "etims_lease") throw { code: "NOT_CONFIGURED", message: "eTIMS is not set up on this device yet." };
        return { configured: true };
      },
    };
    const host = createHostCommands({ books: null, booksDirectory: "/nowhere", agent });
    assert.deepEqual((await call(host, "etims_setup", { apiBase: "https://app.tavoro.example", tin: "P051234567X" })).body, { configured: true });
    assert.deepEqual(await call(host, "etims_lease", { take: true }), { status: 400, body: { code: "NOT_CONFIGURED", message: "eTIMS is not set up on this device yet." } });
    await call(host, "etims_retry", {});
    assert.deepEqual(seen, [
      ["etims_setup", { apiBase: "https://127.0.0.1:4443", tin: "P051234567X" }],
      ["etims_lease", { take: true }],
      ["etims_retry", {}],
    ]);
  });
});
