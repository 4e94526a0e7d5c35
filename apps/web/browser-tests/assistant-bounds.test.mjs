// The assistant's reads and undos in Chromium through the real engine: a
// scripted turn lists the invoices of a book of 450 a page at a time (200, 200
// and the last 50, each page naming where the next starts), and an undo of a
// stock transfer whose stock was sold at the receiving branch says before the
// tap that the branch's stock goes below zero.
// Screenshots go to build/web-screenshots/assistant-bounds-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useScript } from "../../../tests/fakes/web-service/assistant.mjs";
import { harnessForFile, screenshots } from "./helpers.mjs";
import { askInThread, assertResultsAsExpected, ownerPage, postedResults } from "./assistant-helpers.mjs";

const shot = screenshots("assistant-bounds");
const harness = await harnessForFile({ webService: true });
const INVOICES = 450;

test("the assistant lists the invoices of a large book a page at a time", async () => {
  const { page, service, fake, call } = await ownerPage(harness, "/assistant");
  const customer = await call("upsertContact", [{ kind: "customer", name: "Wanjiru Stores" }]);
  for (let i = 0; i < INVOICES; i += 1) {
    await call("createInvoice", [
      {
        contactId: customer.id,
        issueDate: "2026-11-02",
        dueDate: "2026-12-02",
        draft: true,
        lines: [{ description: `Delivery ${i + 1}`, quantity: 1, unitPrice: 10_000, taxRateBps: 0 }],
      },
    ]);
  }
  const listing = (id, cursor) => ({ id, name: "listInvoices", arguments: [null], ...(cursor ? { cursor } : {}), expect: { ok: true } });
  service.scripts.push({
    name: "invoices-by-page",
    steps: [
      { calls: [listing("first")] },
      { calls: [listing("second", "{{first.next_cursor}}")] },
      { calls: [listing("third", "{{second.next_cursor}}")] },
    ],
    answer:
      "Read {{first.scope.returned}} of {{first.scope.total}}, then {{second.scope.returned}} from {{first.next_cursor}} and the last {{third.scope.returned}} from {{second.next_cursor}}; more after them: {{third.scope.truncated}}.",
  });
  useScript(fake.state, "invoices-by-page");
  await askInThread(page, "List all my invoices");
  await page.getByText(`Read 200 of ${INVOICES}, then 200 from 200 and the last 50 from 400; more after them: false.`).waitFor();
  await shot(page, "pages");

  const [threadId] = service.threads.keys();
  assert.deepEqual(postedResults(service, threadId), Array(3).fill(["listInvoices", true, null]));
  assertResultsAsExpected(service);
  const pages = service.threads.get(threadId).turns.flatMap((turn) => turn.reported.map(({ result }) => result.value));
  const numbers = pages.flatMap((value) => value.rows.map((row) => row.number));
  assert.equal(new Set(numbers).size, INVOICES, "every invoice once, over the three pages");
  assert.deepEqual(
    pages.map((value) => value.next_cursor),
    ["200", "400", null],
  );
  for (const value of pages) assert.ok(JSON.stringify(value).length < 256 * 1024, "each page within the bound");
});

test("an undo of a transfer whose stock was sold since warns before the tap", async () => {
  const { page, service, fake, call } = await ownerPage(harness, "/assistant");
  for (const module of ["dimensions", "locations"]) await call("setModuleEnabled", [module, true]);
  const shop = await call("saveDimension", [{ kind: "branch", code: "SHOP", name: "Shop" }]);
  const store = await call("saveDimension", [{ kind: "branch", code: "STORE", name: "Westlands store" }]);
  const flour = await call("saveStockItem", [
    { name: "Maize flour", taxClass: "standard", openingQuantity: 10, cost: 5_000, locationId: shop.id, date: "2026-11-01" },
  ]);
  service.scripts.push({
    name: "transfer-flour",
    steps: [
      {
        calls: [
          {
            id: "moved",
            name: "change.propose",
            arguments: {
              title: "Flour to the store",
              operations: [
                {
                  op: "stock.transfer",
                  fromLocationId: shop.id,
                  toLocationId: store.id,
                  date: "2026-11-10",
                  lines: [{ itemId: flour.id, quantity: "3" }],
                  note: "Restock",
                },
              ],
            },
            expect: { ok: true },
          },
        ],
      },
    ],
    answer: "I've prepared the transfer of 3 bags to the store.",
  });
  useScript(fake.state, "transfer-flour");
  await askInThread(page, "Move 3 bags of flour to the store");
  // A transfer between the owner's own branches is applied by the owner's policy.
  const card = page.getByRole("article", { name: "Flour to the store", exact: true });
  await card.getByText("Applied", { exact: true }).waitFor();

  // The store sells the three bags that came.
  await call("recordStockMove", [{ itemId: flour.id, date: "2026-11-12", kind: "discard", quantity: 3, locationId: store.id, confirmOversell: true }]);
  await card.getByRole("button", { name: "Undo" }).click();
  const undo = page.getByRole("article", { name: "Undo Flour to the store", exact: true });
  await undo.getByText("Stock of Maize flour at Westlands store goes negative: 0.000 on hand becomes -3.000.").waitFor();
  await undo.getByRole("button", { name: "Apply" }).waitFor();
  await shot(page, "undo-warns");
  await undo.getByText("Waiting for your tap").waitFor();
  assert.equal(await card.getByText("Applied", { exact: true }).count(), 1, "nothing is undone before the tap");
  assertResultsAsExpected(service);
});
