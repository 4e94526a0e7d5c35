// The assistant's proposals in Chromium through the real engine: a scripted
// turn proposes three payments, each shown as a card with its amounts; one is
// applied, one rejected, one applied and later undone, and the book says so
// through the engine after each step; a payment whose bill was paid meanwhile
// asks for a new look before it applies. A change the owner's policy lets through
// is applied by the loop itself and marked seen once its card shows. Opened
// afresh, the conversation shows its words with the cards where they were made.
// Screenshots go to build/web-screenshots/assistant-changes-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useScript } from "../../../tests/fakes/web-service/assistant.mjs";
import { harnessForFile, screenshots, waitUntil } from "./helpers.mjs";
import { accountsByCode, askInThread, assertResultsAsExpected, ownerPage, postedResults } from "./assistant-helpers.mjs";

const shot = screenshots("assistant-changes");
const harness = await harnessForFile({ webService: true });
const DAY = "2026-12-01";

/** The book's entries from `DAY` on one category account: [memo, amount, reverses]. */
async function entriesOn(call, accountId) {
  const entries = await call("listEntries", [{ from: DAY, to: "2099-12-31" }]);
  return entries
    .filter((entry) => entry.lines.some((line) => line.accountId === accountId))
    .map((entry) => [entry.memo, entry.lines.find((line) => line.accountId === accountId).amount, entry.reversesId ? "reversal" : null]);
}

test("three proposed payments: one applied, one rejected, one applied and undone, each checked in the book", async () => {
  const { page, service, call, fake } = await ownerPage(harness, "/assistant");
  const codes = await accountsByCode(call);
  useScript(fake.state, "three-changes", { date: DAY });
  await askInThread(page, "Record these, all paid in cash on 1 December: diesel for the van 2,500, shop rent 15,000 and airtime 500");
  await page.getByText("I've prepared three changes: diesel, shop rent and airtime, all paid from cash. Nothing is recorded until you apply them.").waitFor();

  const [threadId] = service.threads.keys();
  assert.deepEqual(postedResults(service, threadId).map(([name, ok]) => [name, ok]), [
    ...Array(4).fill(["books.resolve", true]),
    ...Array(3).fill(["change.propose", true]),
  ]);
  assertResultsAsExpected(service);

  const card = (name) => page.getByRole("article", { name, exact: true });
  const diesel = card("Diesel for the van");
  const rent = card("Shop rent");
  const airtime = card("Airtime");
  for (const each of [diesel, rent, airtime]) await each.getByText("Waiting for your tap").waitFor();
  // What it will do and the amounts it moves, before anything is recorded.
  await rent.getByText("Record spending").waitFor();
  const terms = await rent.getByRole("term").allInnerTexts();
  const amounts = await rent.getByRole("definition").allInnerTexts();
  assert.deepEqual(Object.fromEntries(terms.map((term, at) => [term, amounts[at]])), { "Cash on hand": "−KSh 15,000.00", Rent: "KSh 15,000.00" });
  await shot(page, "proposed");
  assert.deepEqual(await entriesOn(call, codes["6300"]), [], "nothing is recorded before a tap");
  const facts = async () => Object.fromEntries((await call("aiBookContext", [threadId])).facts.changes.map((c) => [c.id, c.status]));
  assert.deepEqual(Object.values(await facts()), ["proposed", "proposed", "proposed"]);

  await diesel.getByRole("button", { name: "Apply" }).click();
  await diesel.getByText("Applied", { exact: true }).waitFor();
  assert.deepEqual(await entriesOn(call, codes["6300"]), [["Diesel for the van", 250_000, null]]);

  await rent.getByRole("button", { name: "Reject" }).click();
  await rent.getByText("Turned down").waitFor();
  assert.equal(await rent.getByRole("button").count(), 0, "a turned-down change offers nothing more");
  assert.deepEqual(await entriesOn(call, codes["6000"]), []);

  // The diesel moved the cash since this preview was made, but nothing the airtime
  // shows or reads: it applies at the first tap.
  await airtime.getByRole("button", { name: "Apply" }).click();
  await airtime.getByText("Applied", { exact: true }).waitFor();
  assert.equal(await airtime.getByText("Needs a new look").count(), 0);
  assert.deepEqual(await entriesOn(call, codes["6230"]), [["Airtime", 50_000, null]]);

  // Undo proposes the reversal as its own card; only applying it reverses the payment.
  await airtime.getByRole("button", { name: "Undo" }).click();
  const undo = card("Undo Airtime");
  await undo.getByText("Undoes an earlier change.").waitFor();
  assert.deepEqual(await entriesOn(call, codes["6230"]), [["Airtime", 50_000, null]]);
  await undo.getByRole("button", { name: "Apply" }).click();
  await undo.getByText("Applied", { exact: true }).waitFor();
  await airtime.getByText("Undone").waitFor();
  const airtimeLines = await entriesOn(call, codes["6230"]);
  assert.deepEqual(airtimeLines.map(([, amount, kind]) => [amount, kind]), [[50_000, null], [-50_000, "reversal"]]);
  assert.deepEqual(await entriesOn(call, codes["6300"]), [["Diesel for the van", 250_000, null]], "the applied diesel stays");

  const statuses = Object.values(await facts()).sort();
  assert.deepEqual(statuses, ["applied", "applied", "rejected", "undone"]);
  assert.deepEqual((await call("aiChangeList", [])).map((change) => change.status).sort(), statuses);
  // The service heard of each decision the person made.
  assert.deepEqual(service.changes.map((c) => c.status), ["applied", "rejected", "applied", "applied", "undone"]);
  await shot(page, "decided");

  // Opened afresh, the conversation still holds its changes as they stand.
  await page.reload();
  await card("Undo Airtime").getByText("Applied", { exact: true }).waitFor({ timeout: 20_000 });
  const shown = await page.locator('[data-slot="assistant-change"]').evaluateAll((cards) => cards.map((each) => each.getAttribute("aria-label")));
  assert.deepEqual(shown, ["Diesel for the van", "Shop rent", "Airtime", "Undo Airtime"]);
  // Its words too: the request, the cards its turn proposed, the answer, then the undo the person asked for.
  const told = await page
    .getByRole("log", { name: "Conversation" })
    .locator('[data-slot="assistant-question"], [data-slot="assistant-answer"], [data-slot="assistant-change"]')
    .evaluateAll((nodes) => nodes.map((node) => node.dataset.slot.replace("assistant-", "")));
  assert.deepEqual(told, ["question", "change", "change", "change", "answer", "change"]);
  await page.getByText("Record these, all paid in cash on 1 December: diesel for the van 2,500, shop rent 15,000 and airtime 500").waitFor();
  await shot(page, "reloaded");
  await diesel.getByRole("button", { name: "Undo" }).waitFor();
  await airtime.getByText("Undone").waitFor();
  assert.equal(await airtime.getByRole("button").count(), 0, "an undone change offers nothing more");
  assert.deepEqual(page.problems, []);
});

test("a payment whose bill was paid meanwhile asks for a new look before it applies", async () => {
  const { page, call, fake } = await ownerPage(harness, "/assistant");
  const codes = await accountsByCode(call);
  const supplier = await call("upsertContact", [{ kind: "supplier", name: "Mkulima Supplies" }]);
  const bill = await call("createBill", [
    { contactId: supplier.id, issueDate: DAY, dueDate: DAY, lines: [{ description: "Paper", quantity: 1, unitPrice: 5_000, accountId: codes["6000"], taxClass: "non_vat" }] },
  ]);
  await call("issueBill", [bill.id, {}]);
  useScript(fake.state, "bill-payment", { bill: bill.id, cash: codes["1000"], date: DAY });
  await askInThread(page, "Pay the Mkulima bill from cash");
  const card = page.getByRole("article", { name: "Pay the Mkulima bill", exact: true });
  await card.getByText("Waiting for your tap").waitFor();

  // What the payment reads of the bill it pays has changed: a fresh look first.
  const paid = (amount) => [{ contactId: supplier.id, date: DAY, moneyAccountId: codes["1000"], amount, allocations: [{ billId: bill.id, amount }] }];
  await call("recordBillPayment", paid(1_000));
  await card.getByRole("button", { name: "Apply" }).click();
  await card.getByText("The books changed. Review the new preview before approving.").waitFor();
  await card.getByText("Needs a new look").waitFor();
  await shot(page, "stale");
  assert.equal((await call("getBill", [bill.id])).amountPaid, 1_000, "the stale tap paid nothing");
  await card.getByRole("button", { name: "Apply" }).click();
  await card.getByText("Applied", { exact: true }).waitFor();
  assert.equal((await call("getBill", [bill.id])).amountPaid, 3_100);
  assert.deepEqual(page.problems, []);
});

test("a change the owner's policy lets through is applied by the loop and marked seen", async () => {
  const { page, service, call, fake } = await ownerPage(harness, "/assistant");
  const codes = await accountsByCode(call);
  await call("aiModeSave", ["autonomous"]);
  useScript(fake.state, "diesel-payment", { date: DAY });
  await askInThread(page, "Record diesel for the van, 2,500 paid in cash");
  await page.getByText("The diesel is applied: 2,500 from cash.").waitFor();
  const diesel = page.getByRole("article", { name: "Diesel for the van", exact: true });
  await diesel.getByText("Applied by the assistant").waitFor();
  const [threadId] = service.threads.keys();
  const proposals = service.threads.get(threadId).turns[0].reported.filter(({ name }) => name === "change.propose");
  assert.deepEqual(proposals.map(({ result }) => [result.value.status, result.value.auto]), [["applied", true]], "the service is told it was applied");
  assert.deepEqual((await entriesOn(call, codes["6300"])).length, 1);
  // Seeing the card marks it reviewed.
  await diesel.getByRole("button", { name: "Undo" }).waitFor();
  const dieselId = proposals[0].result.value.id;
  await waitUntil(async () => (await call("aiChangeGet", [dieselId])).reviewed === true);
  assert.deepEqual(page.problems, []);
});
