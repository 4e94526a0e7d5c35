// The assistant's reads and undos in Chromium through the real engine: a
// scripted turn lists the invoices of a book of 450 a page at a time (200, 200
// and the last 50, each page naming where the next starts); on cloud books a
// Viewer's assistant lists 260 invoices the same way, 200 and then the last 60,
// and reads a trial balance of 2,000 accounts whole, page by page, though its
// rows lie inside the reply; and an undo of a stock transfer whose stock was sold at the receiving branch
// says before the tap that the branch's stock goes below zero.
// Screenshots go to build/web-screenshots/assistant-bounds-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { assistantOf, useScript } from "../../../tests/fakes/web-service/assistant.mjs";
import { harnessForFile, kenyanBook, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook } from "./helpers.mjs";
import { askInThread, assertResultsAsExpected, ownerPage, postedResults } from "./assistant-helpers.mjs";
import { cloudCaller } from "./people-seeds.mjs";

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
      "Read {{first.scope.returned}} of {{first.scope.total}}, then {{second.scope.returned}} and the last {{third.scope.returned}}; more after them: {{third.scope.truncated}}.",
  });
  useScript(fake.state, "invoices-by-page");
  await askInThread(page, "List all my invoices");
  await page.getByText(`Read 200 of ${INVOICES}, then 200 and the last 50; more after them: false.`).waitFor();
  await shot(page, "pages");

  const [threadId] = service.threads.keys();
  assert.deepEqual(postedResults(service, threadId), Array(3).fill(["listInvoices", true, null]));
  assertResultsAsExpected(service);
  const pages = service.threads.get(threadId).turns.flatMap((turn) => turn.reported.map(({ result }) => result.value));
  const numbers = pages.flatMap((value) => value.rows.map((row) => row.number));
  assert.equal(new Set(numbers).size, INVOICES, "every invoice once, over the three pages");
  assert.deepEqual(
    pages.map((value) => typeof value.next_cursor),
    ["string", "string", "object"],
    "each page but the last names where the next starts",
  );
  for (const value of pages) assert.ok(JSON.stringify(value).length < 256 * 1024, "each page within the bound");
});

/** The pages the turns of the service's one thread were given. */
function pagesGiven(service) {
  const [threadId] = service.threads.keys();
  return service.threads.get(threadId).turns.flatMap((turn) => turn.reported.map(({ result }) => result.value));
}

test("on cloud books a Viewer's assistant lists the invoices a page at a time", async () => {
  const fake = harness.webService;
  const OWNER = "akinyi@example.com";
  const VIEWER = "otieno@example.com";
  const BOOK = "Akinyi Wholesale";
  const CLOUD_INVOICES = 260;
  delete fake.state.assistant;
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: VIEWER, name: "Otieno" });
  const book = fake.addBook({
    owner: OWNER,
    name: BOOK,
    members: [
      {
        email: VIEWER,
        role: "Viewer",
        perms: ["sales.view", "purchases.view", "money.view", "stock.view", "people.view", "assets.view", "budgets.view", "reports.view", "tax.view"],
      },
    ],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  const call = cloudCaller(fake);
  await call(book, OWNER, "setModuleEnabled", ["ai", true]);
  const customer = await call(book, OWNER, "upsertContact", [{ kind: "customer", name: "Wanjiru Stores" }]);
  const invoice = (i) => ({
    method: "createInvoice",
    args: [
      {
        contactId: customer.id,
        issueDate: "2026-11-02",
        dueDate: "2026-12-02",
        draft: true,
        lines: [{ description: `Delivery ${i + 1}`, quantity: 1, unitPrice: 10_000, taxRateBps: 0 }],
      },
    ],
  });
  await call(book, OWNER, "batch", [Array.from({ length: CLOUD_INVOICES }, (_, i) => invoice(i))]);

  const service = assistantOf(fake.state);
  service.scripts.push({
    name: "cloud-invoices-by-page",
    steps: [
      { calls: [{ id: "first", name: "listInvoices", arguments: [null], expect: { ok: true } }] },
      { calls: [{ id: "second", name: "listInvoices", arguments: [null], cursor: "{{first.next_cursor}}", expect: { ok: true } }] },
    ],
    answer:
      "Read {{first.scope.returned}} of {{first.scope.total}}, more: {{first.scope.truncated}}; then the last {{second.scope.returned}}, more: {{second.scope.truncated}}.",
  });
  useScript(fake.state, "cloud-invoices-by-page");
  harness.host.auth.token = fake.signIn(VIEWER).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: BOOK });
  await page.goto("/assistant");
  await page.getByRole("heading", { level: 1, name: "Assistant" }).waitFor({ timeout: 30_000 });
  await askInThread(page, "List all my invoices");
  await page.getByText(`Read 200 of ${CLOUD_INVOICES}, more: true; then the last 60, more: false.`).waitFor();
  await shot(page, "cloud-viewer-pages");

  const [threadId] = service.threads.keys();
  assert.deepEqual(postedResults(service, threadId), Array(2).fill(["listInvoices", true, null]));
  assertResultsAsExpected(service);
  const pages = pagesGiven(service);
  assert.equal(new Set(pages.flatMap((value) => value.rows.map((row) => row.number))).size, CLOUD_INVOICES, "every invoice once");
  assert.equal(pages[1].next_cursor, null);
  // Every call of the Viewer's assistant went to the books server as one aiExecute under an assistant ticket.
  const asked = fake.requests
    .filter((request) => request.path === `/v1/books/${book.bookId}/rpc` && request.body?.args?.[0] === "listInvoices")
    .map((request) => [request.body.method, request.body.args.slice(2)]);
  // Each with what the Viewer typed in the thread.
  const typed = ["List all my invoices"];
  assert.deepEqual(asked, [
    ["aiExecute", [{ typed }]],
    ["aiExecute", [{ cursor: pages[0].next_cursor, typed }]],
  ]);
});

test("on cloud books a Viewer's assistant reads a trial balance of 2,000 accounts page by page", async () => {
  const fake = harness.webService;
  const OWNER = "wambui@example.com";
  const VIEWER = "kiprop@example.com";
  const BOOK = "Wambui Holdings";
  const ACCOUNTS = 2000;
  delete fake.state.assistant;
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: VIEWER, name: "Kiprop" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: VIEWER, role: "Viewer", perms: ["reports.view", "money.view"] }] });
  const call = cloudCaller(fake);
  const setup = kenyanBook(BOOK);
  const costs = Array.from({ length: ACCOUNTS }, (_, i) => ({ code: `7${String(i).padStart(4, "0")}`, name: `Cost centre ${i + 1}`, type: "expense" }));
  await call(book, OWNER, "setupCompany", [{ ...setup, accounts: [...setup.accounts, ...costs] }]);
  await call(book, OWNER, "setModuleEnabled", ["ai", true]);
  const chart = await call(book, OWNER, "listAccounts", []);
  const ids = chart.filter((account) => /^7\d{4}$/.test(account.code)).map((account) => account.id);
  assert.equal(ids.length, ACCOUNTS, "every cost account made");
  const bank = chart.find((account) => account.code === "1020");
  const lines = ids.map((accountId, i) => ({ accountId, amount: 100 + i }));
  lines.push({ accountId: bank.id, amount: -lines.reduce((sum, line) => sum + line.amount, 0) });
  await call(book, OWNER, "postEntry", [{ date: "2026-11-02", memo: "Costs", source: "manual", lines }, null]);

  const PAGES = 11; // 2,001 accounts with a balance, 200 a page
  const service = assistantOf(fake.state);
  const reading = (i) => ({
    id: `p${i}`,
    name: "trialBalance",
    arguments: [{ to: "2026-12-31" }],
    ...(i > 0 ? { cursor: `{{p${i - 1}.next_cursor}}` } : {}),
    expect: { ok: true },
  });
  service.scripts.push({
    name: "trial-balance-by-page",
    steps: Array.from({ length: PAGES }, (_, i) => ({ calls: [reading(i)] })),
    answer: `Read {{p0.page.total}} accounts, {{p0.page.returned}} on the first page and {{p${PAGES - 1}.page.returned}} on the last; more after it: {{p${PAGES - 1}.page.truncated}}.`,
  });
  useScript(fake.state, "trial-balance-by-page");
  harness.host.auth.token = fake.signIn(VIEWER).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: BOOK });
  await page.goto("/assistant");
  await page.getByRole("heading", { level: 1, name: "Assistant" }).waitFor({ timeout: 30_000 });
  await askInThread(page, "Show me the trial balance");
  await page.getByText(`Read ${ACCOUNTS + 1} accounts, 200 on the first page and 1 on the last; more after it: false.`).waitFor({ timeout: 60_000 });
  await shot(page, "cloud-viewer-trial-balance");

  assertResultsAsExpected(service);
  const pages = pagesGiven(service);
  assert.equal(pages.length, PAGES);
  const read = pages.flatMap((value) => value.total.rows.map((row) => row.accountId));
  assert.equal(read.length, ACCOUNTS + 1, "no account twice");
  assert.equal(new Set(read).size, ACCOUNTS + 1, "every account with a balance once");
  for (const value of pages) {
    assert.equal(value.page.list, "/total/rows");
    assert.ok(JSON.stringify(value).length < 256 * 1024, "each page within the bound");
  }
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
