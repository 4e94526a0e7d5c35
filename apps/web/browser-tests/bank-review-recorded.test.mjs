// Statement review on `/money/review` in Chromium through the real engine: an invoice's
// payment already recorded in the books arrives again on the M-PESA statement. The review
// offers the line as that payment ("Already recorded", Link first) rather than as a sale,
// a bulk post of the suggested lines leaves it out, and linking it keeps the money once.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const STATEMENT = path.resolve(here, "../../../tests/fixtures/statements/mpesa-business.csv");
const TODAY = "2026-04-05";
const harness = await harnessForFile({ clock: `${TODAY}T07:00:00Z` });
const shot = screenshots("bank-review-recorded");

const row = (page, text) => page.getByRole("row").filter({ hasText: text });

test("review: a payment already recorded is offered as its entry, never posted again as income", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money/import");
  await page.setViewportSize({ width: 1280, height: 1000 });
  const accounts = await call("listAccounts");
  const mpesa = accounts.find((account) => account.role === "mobileMoney");
  await call("setBusinessProfile", [{ tillNumber: "5123456" }]);
  const alice = await call("upsertContact", [{ kind: "customer", name: "Alice Muthoni", phone: "0722000111" }]);
  const invoice = await call("createInvoice", [
    { contactId: alice.id, issueDate: "2026-02-25", dueDate: "2026-03-10", lines: [{ description: "Maize flour", quantity: 1, unitPrice: 120_000, taxRateBps: 0 }] },
  ]);
  await call("recordInvoicePayment", [invoice.id, { date: "2026-03-02", moneyAccountId: mpesa.id }]);
  assert.equal((await call("getInvoice", [invoice.id])).status, "paid");
  const entriesBefore = (await call("listEntries", [{}])).length;

  await page.getByRole("heading", { level: 1, name: "Import a statement" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Statement file").setInputFiles(STATEMENT);
  await page.getByText("Read as: M-PESA business statement").waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByText("4 transactions imported").waitFor({ timeout: 20_000 });

  await page.goto("/money/review");
  const alicesLine = row(page, "ALICE MUTHONI");
  await alicesLine.waitFor({ timeout: 20_000 });
  await alicesLine.getByText(/^Already recorded: Payment for INV-0001 .*,\s2\sMar$/).waitFor({ timeout: 20_000 });
  await page.getByText(/1 already recorded/).waitFor();
  // Brian's payment has no entry yet: the rule's category stands for it.
  await row(page, "BRIAN KIPTOO").getByText("Suggested by a rule").waitFor();
  assert.equal(await alicesLine.getByText("Suggested by a rule").count(), 0);
  const post = alicesLine.getByRole("button", { name: /^Post / });
  assert.match((await post.getAttribute("class")) ?? "", /\bborder\b/, "Post steps back behind Link");
  await shot(page, "waiting");

  // Posting both lines at once books Brian's only; Alice's waits for its link.
  await alicesLine.getByRole("checkbox", { name: "Select" }).check();
  await row(page, "BRIAN KIPTOO").getByRole("checkbox", { name: "Select" }).check();
  await page.getByRole("button", { name: "Post selected" }).click();
  await row(page, "BRIAN KIPTOO").waitFor({ state: "detached", timeout: 10_000 });
  assert.equal((await call("listEntries", [{}])).length, entriesBefore + 1, "one entry, for Brian's sale");

  await alicesLine.getByRole("button", { name: /^Link / }).click();
  const linking = page.getByRole("dialog", { name: "Match this line" });
  await linking.getByText(/already booked/).waitFor();
  await shot(page, "link-dialog");
  await linking.getByRole("button", { name: "Match", exact: true }).click();
  await linking.waitFor({ state: "detached", timeout: 10_000 });
  await alicesLine.waitFor({ state: "detached", timeout: 10_000 });
  const posted = await call("listStatementLines", ["posted"]);
  const alices = posted.find((line) => /ALICE/.test(`${line.counterparty} ${line.description}`));
  assert.ok(alices?.entryId, "the line is linked to the payment's entry");
  assert.equal((await call("listEntries", [{}])).length, entriesBefore + 1, "the payment is in the books once");
  await shot(page, "linked");
  assert.deepEqual(page.problems, []);
});
