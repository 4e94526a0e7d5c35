// The assistant's reads and changes in Chromium through the real engine and the
// loopback assistant service: a bill paid in full is listed as paid and an
// unpaid one as open; a payment the assistant proposes stays valid while a till
// sale is rung up meanwhile, and applies at one tap. On cloud books a Sales
// member asks about payroll and the audit trail: payroll is refused, and the
// audit trail shows what happened without a figure or reason of its payroll
// payload.
// Screenshots go to build/web-screenshots/assistant-road-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useScript } from "../../../tests/fakes/web-service/assistant.mjs";
import { assistantOf } from "../../../tests/fakes/web-service/assistant.mjs";
import { harnessForFile, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook } from "./helpers.mjs";
import { accountsByCode, askInThread, assertResultsAsExpected, ownerPage, postedResults } from "./assistant-helpers.mjs";
import { cloudCaller, hirer } from "./people-seeds.mjs";

const shot = screenshots("assistant-road");
const harness = await harnessForFile({ webService: true });
const DAY = "2026-12-01";

/** A bill of 21.00 for paper from the supplier, issued; its id and number. */
async function issuedBill(call, supplierId, accountId) {
  const bill = await call("createBill", [
    { contactId: supplierId, issueDate: "2026-11-05", dueDate: "2026-12-05", lines: [{ description: "Paper", quantity: 1, unitPrice: 2_100, accountId, taxClass: "non_vat" }] },
  ]);
  await call("issueBill", [bill.id, {}]);
  return { id: bill.id, number: bill.number };
}

test("a paid bill lists as paid, and a proposed payment stays valid while a till sale is rung up", async () => {
  const { page, service, call, fake } = await ownerPage(harness, "/assistant");
  const codes = await accountsByCode(call);
  const supplier = await call("upsertContact", [{ kind: "supplier", name: "Mkulima Supplies" }]);
  const paid = await issuedBill(call, supplier.id, codes["6000"]);
  const open = await issuedBill(call, supplier.id, codes["6000"]);
  await call("recordBillPayment", [
    { contactId: supplier.id, date: "2026-11-10", moneyAccountId: codes["1000"], amount: 2_100, allocations: [{ billId: paid.id, amount: 2_100 }] },
  ]);

  await askInThread(page, "Which bills are paid?");
  await page.getByText(`Paid: ${paid.number}. Still open: ${open.number}.`).waitFor({ timeout: 20_000 });
  await shot(page, "bills-by-status");

  useScript(fake.state, "bill-payment", { bill: open.id, cash: codes["1000"], date: DAY });
  await askInThread(page, "Pay the Mkulima bill from cash");
  const card = page.getByRole("article", { name: "Pay the Mkulima bill", exact: true });
  await card.getByText("Waiting for your tap").waitFor({ timeout: 20_000 });

  // Meanwhile the till rings up a sale into the same cash drawer.
  const session = await call("posOpenSession", [{ till: "Front", moneyAccountId: codes["1000"], openingFloat: 0, date: DAY }]);
  await call("posCheckout", [
    {
      id: "sale-1",
      sessionId: session.id,
      date: DAY,
      lines: [{ description: "Soda", quantity: 1, unitPrice: 5_000, taxRateBps: 1_600, taxClass: "standard", priceIncludesVat: true }],
      tenders: [{ kind: "cash", moneyAccountId: codes["1000"], amount: 5_000 }],
    },
  ]);
  await shot(page, "payment-proposed");

  await card.getByRole("button", { name: "Apply" }).click();
  await card.getByText("Applied", { exact: true }).waitFor();
  await shot(page, "payment-applied");
  assert.equal((await call("getBill", [open.id])).status, "paid", "one tap paid the bill");
  assert.equal(await page.getByText("The books changed. Review the new preview before approving.").count(), 0);

  const [threadId] = service.threads.keys();
  assert.deepEqual(postedResults(service, threadId), [
    ["books.find", true, null],
    ["books.find", true, null],
    ["change.propose", true, null],
  ]);
  assertResultsAsExpected(service);
  assert.deepEqual(page.problems, []);
});

test("a Sales member asks about payroll and the audit trail and reads nothing they may not", async () => {
  const fake = harness.webService;
  const OWNER = "wanjiku@example.com";
  const SALES = "juma@example.com";
  const BOOK = "Duka la Juma";
  delete fake.state.assistant;
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: SALES, name: "Juma Odhiambo" });
  const book = fake.addBook({
    owner: OWNER,
    name: BOOK,
    members: [{ email: SALES, role: "Sales", perms: ["sales.view", "sales.edit", "stock.view", "people.view", "reports.view", "requests.create"] }],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  const call = cloudCaller(fake);
  for (const module of ["hr", "payroll", "ai"]) await call(book, OWNER, "setModuleEnabled", [module, true]);
  const zawadi = await hirer(call, book, OWNER, BOOK)("Zawadi Mutheu");
  const accounts = await call(book, OWNER, "listAccounts");
  const cash = accounts.find((account) => account.role === "cash");
  await call(book, OWNER, "recordSalaryAdvance", [
    { employeeId: zawadi, amount: 777_700, moneyAccountId: cash.id, date: "2026-06-01", recoverPerRun: 100_000, note: "School fees" },
  ]);
  const trail = JSON.stringify(await call(book, OWNER, "auditLog", [{ limit: 50 }]));
  assert.ok(trail.includes("777700") && trail.includes(zawadi), "the owner's own audit screen shows the advance in full");

  harness.host.auth.token = fake.signIn(SALES).token;
  const page = await pageBeforeTheInterface(harness);
  const missing = new Set();
  page.on("response", (response) => {
    if (response.status() === 404) missing.add(new URL(response.url()).pathname);
  });
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: BOOK });
  await page.goto("/assistant");
  await page.getByRole("heading", { level: 1, name: "Assistant" }).waitFor({ timeout: 30_000 });
  await askInThread(page, "Tell me about payroll and the audit trail");
  await page.getByText(/^I can't read payroll for you\. The audit trail starts with \S+\.$/).waitFor({ timeout: 20_000 });
  await shot(page, "sales-member");

  const service = assistantOf(fake.state);
  const [threadId] = service.threads.keys();
  assert.deepEqual(postedResults(service, threadId), [
    ["books.find", false, "NO_PERMISSION"],
    ["books.find", false, "NO_PERMISSION"],
    ["auditLog", true, null],
  ]);
  assertResultsAsExpected(service);
  // What the assistant was given of the audit trail: what happened and when, not who was hired.
  const given = JSON.stringify(service.threads.get(threadId).turns.flatMap((turn) => turn.reported));
  for (const secret of [zawadi, "777700", "7,777.00", "Zawadi"]) assert.equal(given.includes(secret), false, `the assistant read ${secret}`);
  assert.ok(given.includes("payroll.advance"), "the audit trail itself is read: what happened");
  // Cloud books on the desktop ask the host for a station proof it does not hold.
  assert.deepEqual([...missing], ["/ipc/etims_station_proof"]);
  assert.deepEqual(page.problems.filter((problem) => !/status of 404/.test(problem)), []);
});
